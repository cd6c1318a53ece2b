// The entity system of model components (type 2). Each component shows one model at its
// entity's transform: the model named by ModelPath is loaded at awake, the entity's bounding
// box follows the model's, animated models get an animation controller that advances in
// phase 3, and in phase 6 the visible entities queue their meshes on the render queue for
// the main camera.
// Threads: updates and handle setters on the update thread; the component hooks where the
// world runs them (main thread); a path change reloads at the next handshake, on the main
// thread, because the model's GPU objects are made there.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/animation/AnimatedModelSource.h"
#include "engine/foundation/templates/DelegateEx.h"
#include "engine/graphics/resources/Model.h"
#include "engine/graphics/resources/ModelCache.h"
#include "engine/world/ComponentTypes.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/TransformSystem.h"

namespace Talvek {

class AnimationController;
struct RenderObject;

class ModelSystem : public EntitySystem, public AnimatedModelSource {
public:
    static constexpr unsigned Id = ComponentTypeId::Model;
    using ModelHandleType = ResourceCache<Model, ModelTask>::Handle;
    using DrawCallback = DelegateEx<RenderObject*, void>;

    static const ModelHandleType defaultGraphicsModel_;   // no cache, slot 0
    static const FixedString defaultModelPath_;
    static AnimationController* const defaultController_;
    static const TransformHandle defaultTransform_;      // no transform
    static const uint8_t defaultRenderLayer_;
    static const bool defaultVisible_;
    static const std::vector<Model::MeshRenderer*> defaultRenderers_;
    static const DrawCallback defaultDrawCallback_;      // empty

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    // The controller, its serial and the loaded model of a component, for animation.
    AnimatedComponent AnimatedComponentAt(const unsigned* component) const override;
    uint32_t ControllerSerials() const override { return controllerSerials_; }
    [[nodiscard]] bool Init() override;
    bool PostInit() override;
    // Takes the entity's bounding box from the model file's header (the model itself loads
    // at awake); an unreadable file leaves the box as it is.
    void PrepareComponent(unsigned* component) override;
    // Loads the model, finds the transform, takes the model's box, makes a controller for a
    // model with skeletons.
    void AwakeComponent(unsigned* component) override;
    // Deletes the controller; the model stays in its cache.
    void DeinitComponent(unsigned* component) override;

    // Phase 3: advances the controllers of visible components.
    void UpdateModel(float dt);
    // Phase 6: queues the models of the visible entities for the main camera.
    void RenderModel(float dt);

private:
    friend class ModelHandle;

    // The handshake's reload after a path change.
    struct Reload {
        ModelSystem* system;
        unsigned* component;
        FixedString path;
    };
    void reload_(void* record);
    void queueReload_(unsigned* component);
    void setModel_(unsigned index, const ModelHandleType& model);
    // Marks the row's controller as replaced (deleted, made anew or set from outside).
    void controllerReplaced_(unsigned index) { controllerSerial_[index] = ++controllerSerials_; }

    std::vector<ModelHandleType> graphicsModel_;
    std::vector<FixedString> modelPath_;
    std::vector<AnimationController*> controller_;
    std::vector<TransformHandle> transform_;
    std::vector<uint8_t> renderLayer_;
    std::vector<uint32_t> visible_;
    std::vector<std::vector<Model::MeshRenderer*>> renderers_;
    std::vector<DrawCallback> drawCallback_;
    std::vector<uint32_t> controllerSerial_;
    uint32_t controllerSerials_ = 0;   // the last serial handed out

    static const bool attributesRegistered_;
};

// A model component: the system and the component's stable index pointer.
class ModelHandle {
public:
    using SystemType = ModelSystem;

    ModelHandle() = default;
    ModelHandle(ModelSystem* system, unsigned* component) : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr && component_ != nullptr; }
    unsigned* Component() const { return component_; }
    EntityHandle ParentEntity() const { return system_->ComponentEntity(*component_); }

    TALVEK_COLUMN_ACCESSORS(ModelSystem::ModelHandleType, GraphicsModel, graphicsModel_)
    const FixedString& ModelPath() const { return system_->modelPath_[*component_]; }
    // Stores the path at once and loads that model at the next handshake; a path that names
    // no file keeps the model shown.
    void ModelPath(const FixedString& path);
    // Written by hand, not by TALVEK_COLUMN_ACCESSORS: the writer also hands out a new serial.
    AnimationController* Controller() const { return system_->controller_[*component_]; }
    void Controller(AnimationController* controller) {
        system_->controller_[*component_] = controller;
        system_->controllerReplaced_(*component_);
    }
    // Changes whenever the controller is replaced (a reload deletes the old one), and differs
    // between components of the system: holders of the controller or its clips compare it
    // with the value they saw and rebind on a change. 0 before the first controller.
    uint32_t ControllerSerial() const { return system_->controllerSerial_[*component_]; }
    TALVEK_COLUMN_ACCESSORS(TransformHandle, Transform, transform_)
    TALVEK_COLUMN_ACCESSORS(uint8_t, RenderLayer, renderLayer_)
    // 0 stops both the animation and the drawing; the controller keeps its state.
    TALVEK_COLUMN_ACCESSORS(unsigned, Visible, visible_)
    // The mesh renderers queued by the last RenderModel (valid until that frame is drawn).
    const std::vector<Model::MeshRenderer*>& Renderers() const { return system_->renderers_[*component_]; }
    // Called by every mesh of the model while it is drawn, after its pass's constants are set.
    TALVEK_COLUMN_ACCESSORS(ModelSystem::DrawCallback, DrawCallback, drawCallback_)

private:
    ModelSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Talvek
