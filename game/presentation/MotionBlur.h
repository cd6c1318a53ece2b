// The compositor pass registered as "MotionBlur": blurs its input along the screen motion
// the lit camera made since the previous frame. The shader rebuilds each pixel's scene point
// from the depth target with the current inverse view-projection and projects it with the
// previous frame's view-projection (the identity on the first frame). Owned by the camera's
// compositor chain; Render on the main thread.
#pragma once

#include "engine/foundation/math/Matrix.h"
#include "game/presentation/PostPass.h"

namespace Quillmoor {

class MotionBlur : public PostPass {
public:
    static constexpr const char* Name = "MotionBlur";
    static constexpr const char* MaterialPath = "Materials/Compositors/MotionBlur_Pass.mat.bin";

    explicit MotionBlur(Talvek::GraphicsSystem* graphics) : PostPass(graphics, Name) {}

    void Init() override;
    void Deinit() override;
    void Render() override;

    // The blur's scale for a frame time: 1/60 s over it, so a slower frame blurs less per
    // unit of motion; 1 for a frame time of 0 or less, so no infinity reaches the shader.
    static float FrameScale(float frameTime);
    // Bytes 0-131 of the pass's constants for this frame (the current inverse view-
    // projection, the previous view-projection, the frame scale).
    void WriteConstants(unsigned char* bytes, float frameTime) const;
    const Talvek::Matrix& PreviousViewProjection() const { return previousViewProjection_; }

private:
    Talvek::MaterialCache::Handle material_;
    Talvek::Matrix previousViewProjection_ = Talvek::Matrix::Identity;
};

}  // namespace Quillmoor
