#include "engine/graphics/device/RenderTarget.h"

#include "engine/graphics/device/FragmentShader.h"
#include "engine/graphics/device/GraphicsSystem.h"
#include "engine/graphics/device/VertexShader.h"

namespace Talvek {

bool RenderTarget::Init(const Vector2& size, unsigned format, bool followScreen, bool ownDepth) {
    size_ = size;
    format_ = format;
    flags_ = uint8_t((flags_ & ~(FollowScreen | OwnDepth)) | (followScreen ? FollowScreen : 0) |
                     (ownDepth ? OwnDepth : 0));
    Gpu::Device& device = *system_->Device_();
    Gpu::TextureDesc desc;
    desc.width = unsigned(size.x);
    desc.height = unsigned(size.y);
    desc.format = format;
    desc.bind = Gpu::BindRenderTarget | Gpu::BindShaderResource;
    colour_ = device.CreateTexture(desc, nullptr);
    if (colour_ != nullptr && ownDepth) {
        desc.format = Gpu::FormatD24UnormS8Uint;
        desc.bind = Gpu::BindDepthStencil;
        depth_ = device.CreateTexture(desc, nullptr);
    }
    if (colour_ == nullptr || (ownDepth && depth_ == nullptr)) {
        device.DestroyTexture(depth_);
        device.DestroyTexture(colour_);
        return false;
    }
    return true;
}

void RenderTarget::Deinit() {
    for (Gpu::Texture*& view : mrtViews_) {
        if (view == colour_) {
            view = nullptr;
        }
    }
    Gpu::Device& device = *system_->Device_();
    device.DestroyTexture(depth_);
    device.DestroyTexture(colour_);
}

void RenderTarget::Reload_(const Vector2& size) {
    if (colour_ == nullptr || !FollowsScreen()) {
        return;
    }
    const unsigned format = format_;
    const bool ownDepth = HasOwnDepth();
    Deinit();
    (void)Init(size, format, true, ownDepth);   // refused: reported by the GPU layer, the target stays empty
}

Gpu::Texture* RenderTarget::depthFor_(bool ownDepth) const {
    return ownDepth ? depth_ : system_->DepthView_();
}

void RenderTarget::Clear(const Color& color, bool depth) {
    Gpu::Device& device = *system_->Device_();
    const float rgba[4] = {color.r, color.g, color.b, color.a};
    device.ClearRenderTarget(colour_, rgba);
    if (depth) {
        device.ClearDepthStencil(depth_ != nullptr ? depth_ : system_->DepthView_(), 1.0f, 0);
    }
}

void RenderTarget::Bind(FragmentShader* shader, unsigned slot) {
    shader->BindTexture_(colour_, slot);
}

void RenderTarget::Bind(VertexShader* shader, unsigned slot) {
    shader->BindTexture_(colour_, slot);
}

void RenderTarget::SetIndex(unsigned index) {
    if (index < MaxGroup) {
        mrtViews_[index] = colour_;
    }
}

void RenderTarget::SetAll(unsigned count, bool ownDepth) {
    system_->BindOutputs_(count < MaxGroup ? count : MaxGroup, mrtViews_, depthFor_(ownDepth), size_);
}

void RenderTarget::Set(bool ownDepth) {
    system_->BindOutputs_(1, &colour_, depthFor_(ownDepth), size_);
}

void RenderTarget::Unset() {
    system_->BindBackBuffer_();
}

}  // namespace Talvek
