#include "engine/graphics/render/Camera.h"

#include <cmath>

#include "engine/graphics/device/GraphicsSystem.h"
#include "engine/graphics/device/RenderTarget.h"

namespace Talvek {

Camera* Camera::activeCamera_ = nullptr;

Camera::Camera(GraphicsSystem* graphics) : graphics_(graphics), groups_(1) {}

void Camera::View(const Matrix& view) {
    view_ = view;
    updateFrustum_();
    updatePosition_();
}

void Camera::ViewFromTransform(const Matrix& world) { View(world.AffineInversed()); }

void Camera::Projection(const Matrix& projection) {
    projection_ = projection;
    updateNearFar_();
    updateFrustum_();
}

Vector3 Camera::Direction() const {
    const Vector3 row(view_[2][0], view_[2][1], view_[2][2]);
    const double length = std::sqrt(double(row.x) * row.x + double(row.y) * row.y + double(row.z) * row.z);
    const float scale = static_cast<float>(length);
    return {row.x / scale, row.y / scale, row.z / scale};
}

RenderTarget* Camera::RenderTarget(unsigned index, unsigned group) const {
    if (group >= groups_.size() || index >= groups_[group].size()) {
        return nullptr;
    }
    return groups_[group][index];
}

void Camera::updateNearFar_() {
    const Matrix inv = projection_.Inversed();
    // The view-space z of the clip-space points (0, 0, 0, 1) and (0, 0, 1, 1).
    near_ = inv[2][3] / inv[3][3];
    far_ = (inv[2][2] + inv[2][3]) / (inv[3][2] + inv[3][3]);
}

void Camera::updateFrustum_() {
    const Matrix m = projection_ * view_;
    const Vector4 r0(m[0][0], m[0][1], m[0][2], m[0][3]);
    const Vector4 r1(m[1][0], m[1][1], m[1][2], m[1][3]);
    const Vector4 r2(m[2][0], m[2][1], m[2][2], m[2][3]);
    const Vector4 r3(m[3][0], m[3][1], m[3][2], m[3][3]);
    frustum_[0] = -(r3 + r0);
    frustum_[1] = r0 - r3;
    frustum_[2] = -(r3 + r1);
    frustum_[3] = r1 - r3;
    frustum_[4] = -r2;
    frustum_[5] = r2 - r3;
}

void Camera::updatePosition_() {
    const Matrix inv = view_.Inversed();
    position_ = Vector3(inv[0][3], inv[1][3], inv[2][3]);
}

void Camera::bindGroup_(const std::vector<Talvek::RenderTarget*>& group) {
    for (unsigned i = 0; i < group.size(); ++i) {
        group[i]->SetIndex(i);
    }
    group[0]->SetAll(static_cast<unsigned>(group.size()), bindDepth_);
}

void Camera::Set() {
    activeCamera_ = this;
    graphics_->ProjectionView(projection_, view_);
    activeGroup_ = 0;
    if (groups_.empty() || groups_[0].empty() || groups_[0][0] == nullptr) {
        if (clearRenderTarget_) {
            graphics_->Clear(clearColor_, clearDepth_);
        }
        return;
    }
    // Every group is bound once so that each is cleared; group 0 is bound last and stays.
    const size_t last = clearRenderTarget_ ? groups_.size() - 1 : 0;
    for (size_t g = last + 1; g-- > 0;) {
        const auto& group = groups_[g];
        if (group.empty() || group[0] == nullptr) {
            continue;
        }
        bindGroup_(group);
        if (clearRenderTarget_) {
            // Only the depth the group draws with is cleared: the first target's own with
            // BindDepth, else the device's shared one (a target's Clear would clear its own,
            // which this group does not use).
            for (size_t i = 0; i < group.size(); ++i) {
                group[i]->Clear(clearColor_, clearDepth_ && bindDepth_ && i == 0);
            }
            if (clearDepth_ && !bindDepth_) {
                graphics_->Device_()->ClearDepthStencil(graphics_->DepthView_(), 1.0f, 0);
            }
        }
    }
}

void Camera::BindMRTGroup(unsigned group) {
    if (group >= groups_.size()) {
        return;
    }
    activeGroup_ = group;
    if (!groups_[group].empty() && groups_[group][0] != nullptr) {
        bindGroup_(groups_[group]);
    }
}

void Camera::Unset() {
    if (activeGroup_ < groups_.size() && !groups_[activeGroup_].empty() && groups_[activeGroup_][0] != nullptr) {
        groups_[activeGroup_][0]->Unset();
    }
    activeCamera_ = nullptr;
}

}  // namespace Talvek
