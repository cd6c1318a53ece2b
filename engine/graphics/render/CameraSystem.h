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

    // Written by hand, not by TALVEK_COLUMN_ACCESSORS: each writer of this group also marks
    // the row for the Camera.
    const Color& ClearColor() const { return system_->clearColor_[*component_]; }
    // Also reaches the Camera at the next handshake.
    void ClearColor(const Color& colour) { system_->clearColor_[*component_] = colour; system_->updateAttributes_[*component_] = true; }
    unsigned Composite() const { return system_->composite_[*component_]; }
    void Composite(const unsigned& composite) { system_->composite_[*component_] = composite; system_->updateAttributes_[*component_] = true; }
    unsigned Priority() const { return system_->priority_[*component_]; }
    // Also reaches the Camera (and the drawing order) at the next handshake.
    void Priority(const unsigned& priority) { system_->priority_[*component_] = priority; system_->updateAttributes_[*component_] = true; }
    float Near() const { return system_->near_[*component_]; }
    float Far() const { return system_->far_[*component_]; }
    float FovY() const { return system_->fovY_[*component_]; }
    // Each also recomputes the projection, which reaches the Camera at the next handshake.
    void Near(const float& value) { system_->near_[*component_] = value; system_->UpdateProjection(component_); }
    void Far(const float& value) { system_->far_[*component_] = value; system_->UpdateProjection(component_); }
    void FovY(const float& value) { system_->fovY_[*component_] = value; system_->UpdateProjection(component_); }

    // Plain columns: setting one changes only the column.
    TALVEK_COLUMN_ACCESSORS(TransformHandle, Transform, transform_)
    TALVEK_COLUMN_ACCESSORS(Matrix, View, view_)
    TALVEK_COLUMN_ACCESSORS(Matrix, Projection, projection_)
    TALVEK_COLUMN_ACCESSORS(unsigned, CameraId, cameraId_)
    TALVEK_COLUMN_ACCESSORS(Camera*, GraphicsCamera, graphicsCamera_)
    TALVEK_COLUMN_ACCESSORS(unsigned, IsMainCamera, isMainCamera_)
    TALVEK_COLUMN_ACCESSORS(unsigned, UICamera, uiCamera_)
    TALVEK_COLUMN_ACCESSORS(unsigned, ClearColors, clearColors_)
    TALVEK_COLUMN_ACCESSORS(unsigned, ClearDepth, clearDepth_)
    TALVEK_COLUMN_ACCESSORS(unsigned, BindDepth, bindDepth_)
    TALVEK_COLUMN_ACCESSORS(unsigned, MRTGroupSize, mrtGroupSize_)
    // The column only (the Camera keeps the groups it was given when it was made); the
    // targets the column holds when the component goes are destroyed with it.
    TALVEK_COLUMN_ACCESSORS(std::vector<std::vector<RenderTarget*>>, RenderTargets, renderTargets_)
    TALVEK_COLUMN_ACCESSORS(std::vector<FixedString>, TargetName, targetName_)
    TALVEK_COLUMN_ACCESSORS(std::vector<FixedString>, TargetFormat, targetFormat_)
    // "Target_Index": stored and saved, not used by the engine.
    TALVEK_COLUMN_ACCESSORS(std::vector<uint32_t>, TargetIndex, targetIndex_)
    TALVEK_COLUMN_ACCESSORS(std::vector<FixedString>, CompositorName, compositorName_)
    // The column only; the chain the column holds when the component goes is freed with it,
    // so a caller that replaces a chain frees the old one.
    TALVEK_COLUMN_ACCESSORS(CompositorChain*, Compositors, compositors_)
    TALVEK_COLUMN_ACCESSORS(Vector2, ViewportSize, viewportSize_)

    // The view becomes the affine inverse of the entity's world matrix now; the Camera gets
    // it with the next update's copy.
    void RecomputeView();

private:
    CameraSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Talvek
