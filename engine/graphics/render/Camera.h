// The drawing side of a view: view and projection matrices, the frustum planes, near and far
// distances and world position derived from them, and where the camera draws: groups of
// render targets bound together (MRT groups), the clearing done before drawing, whether
// DrawFrame composites the result onto the back buffer, the drawing priority and the
// compositor chain that post-processes the output. Targets and chain are not owned.
//
// Threads: the matrices are written on the main thread at the frame handshake while the
// update thread waits. The derived values are recomputed when a matrix is set, so during a
// frame both threads only read them (culling and sort keys on the update thread, drawing on
// the main thread). Set, BindMRTGroup and Unset run on the main thread.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/foundation/math/Color.h"
#include "engine/foundation/math/Matrix.h"
#include "engine/foundation/math/Vector3.h"
#include "engine/foundation/math/Vector4.h"

namespace Talvek {

class CompositorChain;
class GraphicsSystem;
class RenderTarget;

class Camera {
public:
    explicit Camera(GraphicsSystem* graphics);

    const Matrix& View() const { return view_; }
    // Sets the view; frustum and position follow.
    void View(const Matrix& view);
    // The view becomes the affine inverse of the world matrix.
    void ViewFromTransform(const Matrix& world);
    const Matrix& Projection() const { return projection_; }
    // Sets the projection; near, far and frustum follow.
    void Projection(const Matrix& projection);

    // Planes 0-5: left, right, bottom, top, near, far, each (a, b, c, d) unnormalised, with a
    // point outside when a*x + b*y + c*z + d > 0. All zero until a matrix is set.
    const Vector4 (&Frustum() const)[6] { return frustum_; }
    // View-space depths of the projection's depth 0 and depth 1; 0 until a projection is set.
    float Near() const { return near_; }
    float Far() const { return far_; }
    // The camera's world position (the view's inverse translation).
    Vector3 Position() const { return position_; }
    // The viewing direction in world space: the view's third row, normalised.
    Vector3 Direction() const;

    const Color& ClearColor() const { return clearColor_; }
    void ClearColor(const Color& colour) { clearColor_ = colour; }
    bool ClearRenderTarget() const { return clearRenderTarget_; }
    void ClearRenderTarget(bool clear) { clearRenderTarget_ = clear; }
    bool ClearDepth() const { return clearDepth_; }
    void ClearDepth(bool clear) { clearDepth_ = clear; }
    // Bound groups use the first target's own depth, else the device's shared depth.
    bool BindDepth() const { return bindDepth_; }
    void BindDepth(bool own) { bindDepth_ = own; }
    bool Composite() const { return composite_; }
    void Composite(bool composite) { composite_ = composite; }
    // Cameras draw in ascending priority; the render queue re-sorts when told its order is
    // dirty.
    unsigned Priority() const { return priority_; }
    void Priority(unsigned priority) { priority_ = priority; }
    Talvek::CompositorChain* CompositorChain() const { return chain_; }
    void CompositorChain(Talvek::CompositorChain* chain) { chain_ = chain; }

    unsigned MRTGroupCount() const { return static_cast<unsigned>(groups_.size()); }
    // Resizes the group list: new groups are empty, extra ones dropped.
    void MRTGroupCount(unsigned count) { groups_.resize(count); }
    // The group's targets; the group must exist.
    const std::vector<Talvek::RenderTarget*>& RenderTargets(unsigned group) const { return groups_[group]; }
    void RenderTargets(const std::vector<Talvek::RenderTarget*>& targets, unsigned group) { groups_[group] = targets; }
    // The target, or null when the group or the index is out of range.
    Talvek::RenderTarget* RenderTarget(unsigned index, unsigned group) const;
    // Stores a target into an existing slot.
    void RenderTarget(Talvek::RenderTarget* target, unsigned index, unsigned group) { groups_[group][index] = target; }
    unsigned ActiveMRTGroup() const { return activeGroup_; }

    // Makes this the active camera, hands its matrices to the shaders' constants and binds
    // group 0. With clearing on, every group is bound and cleared once, group 0 last; a
    // camera without targets clears the back buffer instead and binds nothing.
    void Set();
    // Binds another group of the active camera, without clearing; an index past the groups
    // is ignored.
    void BindMRTGroup(unsigned group);
    // Binds the back buffer again (when a group was bound) and clears the active camera.
    void Unset();

    // The camera between Set and Unset, else null (main thread).
    static Camera* ActiveCamera() { return activeCamera_; }

private:
    void updateNearFar_();
    void updateFrustum_();
    void updatePosition_();
    // Binds a non-empty group as one multiple-target output.
    void bindGroup_(const std::vector<Talvek::RenderTarget*>& group);

    GraphicsSystem* graphics_;
    Matrix view_;
    Matrix projection_;
    Vector4 frustum_[6] = {};
    float near_ = 0.0f;
    float far_ = 0.0f;
    Color clearColor_{0, 0, 0, 1};
    bool clearRenderTarget_ = true;
    bool clearDepth_ = true;
    unsigned priority_ = 0;
    Vector3 position_;
    unsigned activeGroup_ = 0;
    std::vector<std::vector<Talvek::RenderTarget*>> groups_;
    Talvek::CompositorChain* chain_ = nullptr;
    bool bindDepth_ = false;
    bool composite_ = true;

    static Camera* activeCamera_;
};

}  // namespace Talvek
