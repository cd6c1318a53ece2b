// The entity system of camera components (type 1). Each component gets a Camera with its
// render targets and compositor chain, registered in the render queue; every frame the
// view follows the entity's world transform and the projection follows the screen size.
// The component values live in the columns on the update thread; the Camera the main thread
// draws with receives them only through calls deferred to the frame handshake. The system
// also names the main camera (culling, drawing for the main view) and the UI camera, whose
// field of view is fitted so that one world unit spans one pixel at its distance.
// Threads: updates and handles on the update thread; awake and deinit where the world runs
// component hooks (main thread, update thread parked); the deferred copies at the handshake.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/foundation/math/Color.h"
#include "engine/foundation/math/Matrix.h"
#include "engine/foundation/math/Vector2.h"
#include "engine/world/ComponentTypes.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/TransformSystem.h"

namespace Talvek {

class Camera;
class CameraHandle;
class CompositorChain;
class RenderTarget;

class CameraSystem : public EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::Camera;
    static constexpr unsigned NoCamera = 0xFFFFFFFFu;
    // DXGI formats of the targets a camera makes.
    static constexpr unsigned RGBA8 = 28;
    static constexpr unsigned R32Float = 41;

    static const Color defaultClearColor_;
    static const float defaultNear_;
    static const float defaultFar_;
    static const float defaultFovY_;
    static const bool defaultComposite_;
    static const bool defaultIsMainCamera_;
    static const bool defaultUICamera_;
    static const bool defaultClearColors_;
    static const bool defaultClearDepth_;
    static const bool defaultBindDepth_;
    static const unsigned defaultPriority_;
    static const unsigned defaultMRTGroupSize_;
    static const unsigned defaultCameraId_;
    static const Matrix defaultView_;
    static const Matrix defaultProjection_;
    static const Vector2 defaultViewportSize_;
    static const bool defaultUpdateFlag_;

    static EntitySystem* Create();
    // The main camera: the component awakened last with IsMainCamera set; empty when none.
    static CameraHandle MainCamera();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    bool PostInit() override;
    // Makes the camera, its targets and chain, registers it and takes the main / UI role.
    void AwakeComponent(unsigned* component) override;
    // Unregisters the camera and frees its chain, targets and camera.
    void DeinitComponent(unsigned* component) override;
    // Forgets the main camera when it was one of this system's, then the base's teardown.
    void Deinit() override;

    // Recomputes the projection column from FovY, Near, Far and the screen's aspect ratio.
    void UpdateProjection(unsigned* component);
    // Phase 3: views from the transforms, projections after resizes, copies queued.
    void UpdateCamera(float dt);
    // The handshake copies into the Camera (main thread); the argument is the component's
    // stable index pointer.
    void UpdateCameraView(void* component);
    void UpdateCameraProjection(void* component);
    void UpdateCameraAttribs(void* component);

private:
    friend class CameraHandle;

    Vector2 screenSize_() const;
    // The UI camera's field of view: one world unit per pixel at its distance from z = 0.
    float uiFovY_(unsigned index) const;
    void createTargets_(unsigned index, Camera& camera);
    void createChain_(unsigned index, Camera& camera);
    // Queues a copy into the Camera for the next handshake.
    template <void (CameraSystem::*Copy)(void*)>
    void queueCopy_(unsigned* component);

    std::vector<Color> clearColor_;
    std::vector<float> near_;
    std::vector<float> far_;
    std::vector<float> fovY_;
    std::vector<uint32_t> composite_;
    std::vector<Camera*> graphicsCamera_;
    std::vector<TransformHandle> transform_;
    std::vector<Matrix> view_;
    std::vector<Matrix> projection_;
    std::vector<uint32_t> cameraId_;
    std::vector<uint32_t> isMainCamera_;
    std::vector<uint32_t> uiCamera_;
    std::vector<uint32_t> clearColors_;
    std::vector<uint32_t> clearDepth_;
    std::vector<uint32_t> bindDepth_;
    std::vector<uint32_t> priority_;
    std::vector<std::vector<std::vector<RenderTarget*>>> renderTargets_;
    std::vector<uint32_t> mrtGroupSize_;
    std::vector<std::vector<FixedString>> targetName_;
    std::vector<std::vector<FixedString>> targetFormat_;
    std::vector<std::vector<uint32_t>> targetIndex_;
    std::vector<std::vector<FixedString>> compositorName_;
    std::vector<CompositorChain*> compositors_;
    std::vector<Vector2> viewportSize_;
    std::vector<bool> updateAttributes_;
    std::vector<bool> updateProjection_;

    static CameraSystem* mainSystem_;
    static unsigned* mainComponent_;
    static const bool attributesRegistered_;
};

// A camera component: the system and the component's stable index pointer.
class CameraHandle {
public:
    using SystemType = CameraSystem;

    CameraHandle() = default;
    CameraHandle(CameraSystem* system, unsigned* component) : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr && component_ != nullptr; }
    unsigned* Component() const { return component_; }
    CameraSystem* System() const { return system_; }
    EntityHandle ParentEntity() const { return system_->ComponentEntity(*component_); }

    const Color& ClearColor() const { return system_->clearColor_[i_()]; }
    // Also reaches the Camera at the next handshake.
    void ClearColor(const Color& colour) { system_->clearColor_[i_()] = colour; system_->updateAttributes_[i_()] = true; }
    unsigned Composite() const { return system_->composite_[i_()]; }
    void Composite(const unsigned& composite) { system_->composite_[i_()] = composite; system_->updateAttributes_[i_()] = true; }
    unsigned Priority() const { return system_->priority_[i_()]; }
    // Also reaches the Camera (and the drawing order) at the next handshake.
    void Priority(const unsigned& priority) { system_->priority_[i_()] = priority; system_->updateAttributes_[i_()] = true; }
    float Near() const { return system_->near_[i_()]; }
    float Far() const { return system_->far_[i_()]; }
    float FovY() const { return system_->fovY_[i_()]; }
    // Each also recomputes the projection, which reaches the Camera at the next handshake.
    void Near(const float& value) { system_->near_[i_()] = value; system_->UpdateProjection(component_); }
    void Far(const float& value) { system_->far_[i_()] = value; system_->UpdateProjection(component_); }
    void FovY(const float& value) { system_->fovY_[i_()] = value; system_->UpdateProjection(component_); }

    // Plain columns: setting one changes only the column.
    TransformHandle Transform() const { return system_->transform_[i_()]; }
    void Transform(const TransformHandle& transform) { system_->transform_[i_()] = transform; }
    const Matrix& View() const { return system_->view_[i_()]; }
    void View(const Matrix& view) { system_->view_[i_()] = view; }
    const Matrix& Projection() const { return system_->projection_[i_()]; }
    void Projection(const Matrix& projection) { system_->projection_[i_()] = projection; }
    unsigned CameraId() const { return system_->cameraId_[i_()]; }
    void CameraId(unsigned id) { system_->cameraId_[i_()] = id; }
    Camera* GraphicsCamera() const { return system_->graphicsCamera_[i_()]; }
    void GraphicsCamera(Camera* camera) { system_->graphicsCamera_[i_()] = camera; }
    unsigned IsMainCamera() const { return system_->isMainCamera_[i_()]; }
    void IsMainCamera(unsigned flag) { system_->isMainCamera_[i_()] = flag; }
    unsigned UICamera() const { return system_->uiCamera_[i_()]; }
    void UICamera(unsigned flag) { system_->uiCamera_[i_()] = flag; }
    unsigned ClearColors() const { return system_->clearColors_[i_()]; }
    void ClearColors(unsigned flag) { system_->clearColors_[i_()] = flag; }
    unsigned ClearDepth() const { return system_->clearDepth_[i_()]; }
    void ClearDepth(unsigned flag) { system_->clearDepth_[i_()] = flag; }
    unsigned BindDepth() const { return system_->bindDepth_[i_()]; }
    void BindDepth(unsigned flag) { system_->bindDepth_[i_()] = flag; }
    unsigned MRTGroupSize() const { return system_->mrtGroupSize_[i_()]; }
    void MRTGroupSize(unsigned size) { system_->mrtGroupSize_[i_()] = size; }
    const std::vector<std::vector<RenderTarget*>>& RenderTargets() const { return system_->renderTargets_[i_()]; }
    // The column only (the Camera keeps the groups it was given when it was made); the
    // targets the column holds when the component goes are destroyed with it.
    void RenderTargets(const std::vector<std::vector<RenderTarget*>>& groups) { system_->renderTargets_[i_()] = groups; }
    const std::vector<FixedString>& TargetName() const { return system_->targetName_[i_()]; }
    void TargetName(const std::vector<FixedString>& names) { system_->targetName_[i_()] = names; }
    const std::vector<FixedString>& TargetFormat() const { return system_->targetFormat_[i_()]; }
    void TargetFormat(const std::vector<FixedString>& formats) { system_->targetFormat_[i_()] = formats; }
    // "Target_Index": stored and saved, not used by the engine.
    const std::vector<uint32_t>& TargetIndex() const { return system_->targetIndex_[i_()]; }
    void TargetIndex(const std::vector<uint32_t>& indices) { system_->targetIndex_[i_()] = indices; }
    const std::vector<FixedString>& CompositorName() const { return system_->compositorName_[i_()]; }
    void CompositorName(const std::vector<FixedString>& names) { system_->compositorName_[i_()] = names; }
    CompositorChain* Compositors() const { return system_->compositors_[i_()]; }
    // The column only; the chain the column holds when the component goes is freed with it,
    // so a caller that replaces a chain frees the old one.
    void Compositors(CompositorChain* chain) { system_->compositors_[i_()] = chain; }
    const Vector2& ViewportSize() const { return system_->viewportSize_[i_()]; }
    void ViewportSize(const Vector2& size) { system_->viewportSize_[i_()] = size; }

    // The view becomes the affine inverse of the entity's world matrix now; the Camera gets
    // it with the next update's copy.
    void RecomputeView();

private:
    unsigned i_() const { return *component_; }

    CameraSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Talvek
