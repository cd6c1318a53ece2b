/*
 * Computes ambient occlusion in three full-screen draws, each reading the result of the one
 * before: occlusion from depth and normals, a blur of it, and a combination with the chain's
 * input. Init makes the two intermediate targets, the sample kernel and the materials, which
 * Render then reuses every frame. Only the last draw writes the pass's output.
 */
#include "game/presentation/SSAO.h"

#include "engine/foundation/math/Math.h"
#include "engine/graphics/device/GraphicsSystem.h"
#include "engine/graphics/device/RenderTarget.h"
#include "engine/graphics/render/Camera.h"
#include "engine/graphics/render/CompositorChain.h"
#include "engine/graphics/resources/Material.h"
#include "game/presentation/LightConstants.h"
#include "game/presentation/LightManager.h"

namespace Quillmoor {

namespace {
const bool registered = Talvek::CompositorChain::RegisterPass<SSAO>();
constexpr unsigned R32F = 41;
}  // namespace

SSAO::Kernel SSAO::MakeKernel() {
    Kernel kernel{};
    for (unsigned i = 0; i < KernelSize; ++i) {
        // Separate statements fix the order of the draws; as constructor arguments their order
        // would be unspecified in C++, and the same generator state could give another kernel.
        const float z = Talvek::Math::Random(0.0f, 1.0f);
        const float y = Talvek::Math::Random(-1.0f, 1.0f);
        const float x = Talvek::Math::Random(-1.0f, 1.0f);
        Talvek::Vector4 v(x, y, z, 0);
        v.Normalize();
        const float t = float(i) / float(KernelSize);
        // Squaring t crowds the samples towards the centre: the length is 0.1 for i = 0, 0.325 for
        // i = 9 and about 0.903 for i = 17.
        const float length = 0.1f + 0.9f * (t * t);
        kernel[i] = Talvek::Vector4(v.x * length, v.y * length, v.z * length, v.w * length);
    }
    return kernel;
}

void SSAO::Init() {
    for (Talvek::RenderTarget** target : {&occlusion_, &blurred_}) {
        graphics_->CreateRenderTarget(*target);
        (void)(*target)->Init(Talvek::Vector2(TargetSize, TargetSize), R32F, false, false);   // refused: reported
    }
    kernel_ = MakeKernel();
    occlusionMaterial_ = load_(OcclusionPath);
    blurMaterial_ = load_(BlurPath);
    combineMaterial_ = load_(CombinePath);
    CompositorBase::Init();
}

void SSAO::Deinit() {
    CompositorBase::Deinit();
    unload_(combineMaterial_);
    unload_(blurMaterial_);
    unload_(occlusionMaterial_);
    kernel_ = Kernel{};
    for (Talvek::RenderTarget** target : {&occlusion_, &blurred_}) {
        // Null when no target was created. Resetting the pointer below makes ready_ count the
        // target as missing.
        if (*target != nullptr) {
            (*target)->Deinit();
            graphics_->DestroyRenderTarget(*target);
            *target = nullptr;
        }
    }
}

// Each matrix takes 64 bytes. The float at 192 ends at 195, and the kernel starts at the next
// 16-byte boundary, 208; its 18 vectors of 16 bytes take 288 bytes.
void SSAO::WriteConstants(unsigned char* bytes, const Talvek::Camera& camera) const {
    LightConstants out(bytes);
    out.Put(0, camera.Projection().Inversed());
    out.Put(64, camera.Projection());
    out.Put(128, camera.View());
    out.Put(192, 256.0f);
    out.Put(208, kernel_);
}

void SSAO::drawInto_(Talvek::RenderTarget* target, Talvek::Material* material) {
    target->Set(true);
    target->Clear(Talvek::Color(0, 0, 0, 1), false);
    draw_(material);
    // The target must be released before the next draw samples it: the blur reads occlusion_, and
    // the combine step reads blurred_.
    target->Unset();
}

void SSAO::Render() {
    LightManager& manager = LightManager::Instance();
    Talvek::RenderTarget* depth = manager.Target(LightManager::Depth);
    Talvek::RenderTarget* normal = manager.Target(LightManager::Normal);
    if (!ready_({depth, normal, occlusion_, blurred_}, {&occlusionMaterial_, &blurMaterial_, &combineMaterial_})) {
        return;
    }

    Talvek::Material* occlusion = occlusionMaterial_.Get();
    LightManager::Bind(occlusion, 0, depth);
    LightManager::Bind(occlusion, 1, normal);
    if (unsigned char* bytes = map_(occlusion)) {
        // The camera can be dereferenced because ready_ requires a lit camera by default.
        WriteConstants(bytes, *manager.Camera());
        unmap_(occlusion);
    }
    drawInto_(occlusion_, occlusion);

    Talvek::Material* blur = blurMaterial_.Get();
    LightManager::Bind(blur, 0, occlusion_);
    if (unsigned char* bytes = map_(blur)) {
        // 1 / 1024, the width of one texel in texture coordinates, so it follows TargetSize if
        // that changes.
        LightConstants(bytes).Put(0, 1.0f / TargetSize);
        unmap_(blur);
    }
    drawInto_(blurred_, blur);

    Talvek::Material* combine = combineMaterial_.Get();
    input_.BindMaterial(combine, 0, 0);
    LightManager::Bind(combine, 1, blurred_);
    combine->Update(0);
    drawInto_(output_, combine);
}

}  // namespace Quillmoor
