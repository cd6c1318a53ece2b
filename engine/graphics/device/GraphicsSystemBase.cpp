#include "engine/graphics/device/GraphicsSystemBase.h"

namespace Talvek {

void GraphicsSystemBase::Preinit(const Vector2& size, bool fullscreen, bool vsync) {
    size_ = requestedSize_ = size;
    fullscreen_ = requestedFullscreen_ = fullscreen;
    vsync_ = vsync;
}

void GraphicsSystemBase::View(const Matrix& view) {
    view_ = view;
    projectionView_ = projection_ * view_;
}

void GraphicsSystemBase::Projection(const Matrix& projection) {
    projection_ = projection;
    projectionView_ = projection_ * view_;
}

void GraphicsSystemBase::ProjectionView(const Matrix& projection, const Matrix& view) {
    projection_ = projection;
    view_ = view;
    projectionView_ = projection_ * view_;
}

}  // namespace Talvek
