/*
 * Turns the input image into a tone-mapped one with a glow laid over it. Each frame measures
 * luminance down to 2 x 2, adapts it towards the previous frame's value, tone maps, then
 * high-passes and blurs the result at four sizes and blends these with the previous blend. Two
 * target pairs carry history between frames and are swapped after use, so the "previous" member
 * holds the newest result from then on. The Copy material is shared by several steps, and its
 * matrix has to be rewritten whenever the next copy needs another.
 */
#include "game/presentation/HDR.h"

#include <algorithm>
#include <utility>

#include "engine/app/Game.h"
#include "engine/graphics/device/GraphicsSystem.h"
#include "engine/graphics/device/RenderTarget.h"
#include "engine/graphics/render/CompositorChain.h"
#include "engine/graphics/resources/Material.h"
#include "game/presentation/LightConstants.h"
#include "game/presentation/LightManager.h"

namespace Quillmoor {

namespace {
const bool registered = Talvek::CompositorChain::RegisterPass<HDR>();

constexpr unsigned RGBA16F = 10, RGBA8 = 28, R32F = 41;
constexpr float BlurSizes[HDR::BlurLevels] = {128, 64, 32, 16};
// Each step is a quarter of the one before. The last has to match the 2 x 2 adapted targets, as it
// stands in for them on the first frame.
constexpr float LuminanceSizes[HDR::LuminanceSteps] = {128, 32, 8, 2};
}  // namespace

// Fits the screen's proportions into a square: 1920 x 1080 gives scales 1 and 0.5625. The floor of
// 1 avoids dividing by zero when the size is zero.
Talvek::Matrix HDR::AspectScale(const Talvek::Vector2& screen) {
    const float m = std::max(std::max(screen.x, screen.y), 1.0f);
    return Talvek::Matrix::Scale(screen.x / m, screen.y / m, 1);
}

// Undoes AspectScale: 1920 x 1080 gives 1 and about 1.78, and 0.5625 times that is 1 again. Each
// side has its own floor because it is a divisor here.
Talvek::Matrix HDR::InverseAspectScale(const Talvek::Vector2& screen) {
    const float m = std::max(std::max(screen.x, screen.y), 1.0f);
    return Talvek::Matrix::Scale(m / std::max(screen.x, 1.0f), m / std::max(screen.y, 1.0f), 1);
}

Talvek::RenderTarget* HDR::make_(float size, unsigned format, bool followScreen) {
    Talvek::RenderTarget* target = nullptr;
    graphics_->CreateRenderTarget(target);
    // The size argument is ignored for targets that follow the screen, which is why callers pass
    // 0.
    const Talvek::Vector2 extent = followScreen ? graphics_->Size() : Talvek::Vector2(size, size);
    (void)target->Init(extent, format, followScreen, false);   // refused: reported by the GPU layer
    return target;
}

void HDR::release_(Talvek::GraphicsSystem* graphics, Talvek::RenderTarget*& target) {
    if (target != nullptr) {
        target->Deinit();
        graphics->DestroyRenderTarget(target);
        // Nulling the caller's pointer makes a second release harmless.
        target = nullptr;
    }
}

void HDR::Init() {
    CompositorBase::Init();
    toneMapped_ = make_(0, RGBA8, true);
    for (unsigned k = 0; k < BlurLevels; ++k) {
        blurLevels_[k][0] = make_(BlurSizes[k], RGBA8, false);
        blurLevels_[k][1] = make_(BlurSizes[k], RGBA8, false);
    }
    for (unsigned k = 0; k < LuminanceSteps; ++k) {
        luminanceChain_[k] = make_(LuminanceSizes[k], R32F, false);
    }
    adaptedCurrent_ = make_(2, R32F, false);
    adaptedPrevious_ = make_(2, R32F, false);
    blendCurrent_ = make_(0, RGBA16F, true);
    blendPrevious_ = make_(0, RGBA16F, true);
    for (unsigned r = 0; r < Roles; ++r) {
        materials_[r] = load_(MaterialPaths[r]);
    }
}

void HDR::Deinit() {
    for (Talvek::MaterialCache::Handle& material : materials_) {
        unload_(material);
    }
    for (Talvek::RenderTarget** target : {&blendCurrent_, &blendPrevious_, &adaptedCurrent_, &adaptedPrevious_}) {
        release_(graphics_, *target);
    }
    for (Talvek::RenderTarget*& target : luminanceChain_) {
        release_(graphics_, target);
    }
    for (auto& pair : blurLevels_) {
        release_(graphics_, pair[0]);
        release_(graphics_, pair[1]);
    }
    release_(graphics_, toneMapped_);
    // Only an alias of a target released above, so it is cleared and not released.
    lastHistory_ = nullptr;
    CompositorBase::Deinit();
}

// With clear false, the target's earlier contents stay beneath the draw.
void HDR::drawInto_(Talvek::RenderTarget* target, bool clear, Role role) {
    target->Set(true);
    if (clear) {
        target->Clear(Talvek::Color(0, 0, 0, 1), false);
    }
    draw_(material_(role));
    target->Unset();
}

template <class T>
void HDR::write_(Role role, const T& value) {
    Talvek::Material* material = material_(role);
    // When mapping yields null, nothing is written or unmapped.
    if (unsigned char* bytes = map_(material)) {
        LightConstants(bytes).Put(0, value);
        unmap_(material);
    }
}

void HDR::Render() {
    std::initializer_list<const Talvek::MaterialCache::Handle*> all = {
        &materials_[0], &materials_[1], &materials_[2], &materials_[3],
        &materials_[4], &materials_[5], &materials_[6], &materials_[7]};
    // Returns before any history is touched, so firstFrame_ stays set until a frame can really be
    // drawn.
    if (!ready_({}, all, false)) {
        return;
    }
    const float frameTime = Talvek::Game::Instance().FrameTime();
    const Talvek::Vector2 screen = graphics_->Size();

    // 1-3: the luminance, measured and shrunk to 2 x 2.
    input_.BindMaterial(material_(Luminance), 0, 0);
    drawInto_(luminanceChain_[0], true, Luminance);
    // Needed each frame: the previous Render left the inverse aspect scale in this material.
    write_(Copy, Talvek::Matrix::Identity);
    for (unsigned k = 1; k < LuminanceSteps; ++k) {
        LightManager::Bind(material_(Copy), 0, luminanceChain_[k - 1]);
        drawInto_(luminanceChain_[k], true, Copy);
    }
    // 4-6: adaptation, tone mapping.
    write_(AdaptiveLuminance, frameTime);
    LightManager::Bind(material_(AdaptiveLuminance), 0, luminanceChain_[LuminanceSteps - 1]);
    // On the first frame there is no adapted value yet, so the fresh measurement serves as its own
    // history.
    lastHistory_ = firstFrame_ ? luminanceChain_[LuminanceSteps - 1] : adaptedPrevious_;
    LightManager::Bind(material_(AdaptiveLuminance), 1, lastHistory_);
    if (firstFrame_) {
        // Targets start with whatever the device gave them: the first blend must not add it.
        blendPrevious_->Clear(Talvek::Color(0, 0, 0, 1), false);
    }
    firstFrame_ = false;
    drawInto_(adaptedCurrent_, false, AdaptiveLuminance);
    input_.BindMaterial(material_(ToneMapping), 0, 0);
    LightManager::Bind(material_(ToneMapping), 1, adaptedCurrent_);
    drawInto_(toneMapped_, true, ToneMapping);
    // This frame's adapted luminance becomes the history that the next frame reads.
    std::swap(adaptedCurrent_, adaptedPrevious_);

    // 7-8: the tone-mapped image into the first square level, high-passed.
    LightManager::Bind(material_(Copy), 0, toneMapped_);
    write_(Copy, AspectScale(screen));
    drawInto_(blurLevels_[0][0], true, Copy);
    LightManager::Bind(material_(HighPass), 0, blurLevels_[0][0]);
    material_(HighPass)->Update(0);
    drawInto_(blurLevels_[0][1], false, HighPass);
    // The high pass cannot write the target it reads, so it used the partner. Swapping puts its
    // result at index 0, where the loops below expect each level's image.
    std::swap(blurLevels_[0][0], blurLevels_[0][1]);

    // 9-11: shrunk to the smaller levels, each blurred both ways.
    write_(Copy, Talvek::Matrix::Identity);
    // All levels are shrunk before any is blurred, so each comes from an unblurred larger one.
    for (unsigned k = 1; k < BlurLevels; ++k) {
        LightManager::Bind(material_(Copy), 0, blurLevels_[k - 1][0]);
        drawInto_(blurLevels_[k][0], true, Copy);
    }
    for (unsigned k = 0; k < BlurLevels; ++k) {
        write_(BlurH, BlurStep(k));
        write_(BlurV, BlurStep(k));
        LightManager::Bind(material_(BlurH), 0, blurLevels_[k][0]);
        // Across into the partner and back again: the finished blur ends at index 0.
        drawInto_(blurLevels_[k][1], true, BlurH);
        LightManager::Bind(material_(BlurV), 0, blurLevels_[k][1]);
        drawInto_(blurLevels_[k][0], true, BlurV);
    }

    // 12: the levels blended with the previous blend.
    for (unsigned k = 0; k < BlurLevels; ++k) {
        LightManager::Bind(material_(AdaptiveBlend), k, blurLevels_[k][0]);
    }
    // The levels occupy slots 0 to 3, so the previous blend takes slot 4.
    LightManager::Bind(material_(AdaptiveBlend), BlurLevels, blendPrevious_);
    write_(AdaptiveBlend, frameTime);
    drawInto_(blendCurrent_, true, AdaptiveBlend);
    std::swap(blendCurrent_, blendPrevious_);

    // 13: the tone-mapped image, then the blend laid over it.
    output_->Set(true);
    output_->Clear(Talvek::Color(0, 0, 0, 1), false);
    // The matrix is still the identity written before the shrinking loop, so the image is drawn
    // unscaled.
    LightManager::Bind(material_(Copy), 0, toneMapped_);
    draw_(material_(Copy));
    // After the swap this is the blend just made. It was built in the square's proportions, hence
    // the inverse scale, and the output is not cleared again, so the image beneath remains.
    LightManager::Bind(material_(Copy), 0, blendPrevious_);
    write_(Copy, InverseAspectScale(screen));
    draw_(material_(Copy));
    output_->Unset();
}

}  // namespace Quillmoor
