#include "engine/graphics/render/ModelSystem.h"

#include <cstring>
#include <new>
#include <string>

#include "engine/animation/AnimationController.h"
#include "engine/foundation/core/Log.h"
#include "engine/foundation/data/DataLocation.h"
#include "engine/foundation/math/AABB.h"
#include "engine/foundation/threads/SyncPoint.h"
#include "engine/graphics/render/CameraSystem.h"
#include "engine/graphics/render/ComponentLookup.h"
#include "engine/graphics/render/RenderQueue.h"
#include "engine/graphics/resources/ModelData.h"
#include "engine/world/GameFactory.h"

namespace Talvek {

const ModelSystem::ModelHandleType ModelSystem::defaultGraphicsModel_;
const FixedString ModelSystem::defaultModelPath_("Models/Default.sbm");
AnimationController* const ModelSystem::defaultController_ = nullptr;
const TransformHandle ModelSystem::defaultTransform_;
const uint8_t ModelSystem::defaultRenderLayer_ = 1;
const bool ModelSystem::defaultVisible_ = true;
const std::vector<Model::MeshRenderer*> ModelSystem::defaultRenderers_;
const ModelSystem::DrawCallback ModelSystem::defaultDrawCallback_;

namespace {
const SystemRegistrar modelRegistrar(ModelSystem::Id, &ModelSystem::Create);
}  // namespace

// The attribute order fixes the packed record of concept and world files.
const bool ModelSystem::attributesRegistered_ = [] {
    RegisterAttribute<ModelSystem, FixedString, &ModelSystem::modelPath_, &defaultModelPath_>("ModelPath");
    RegisterAttribute<ModelSystem, uint8_t, &ModelSystem::renderLayer_, &defaultRenderLayer_>("RenderLayer");
    RegisterAttribute<ModelSystem, bool, &ModelSystem::visible_, &defaultVisible_>("Visible");
    return true;
}();

EntitySystem* ModelSystem::Create() { return new ModelSystem; }

bool ModelSystem::Init() {
    RegisterColumn<&defaultGraphicsModel_>(graphicsModel_);
    RegisterColumn<&defaultModelPath_>(modelPath_);
    RegisterColumn<&defaultController_>(controller_);
    RegisterColumn<&defaultTransform_>(transform_);
    RegisterColumn<&defaultRenderLayer_>(renderLayer_);
    RegisterColumn<&defaultVisible_>(visible_);
    RegisterColumn<&defaultRenderers_>(renderers_);
    RegisterColumn<&defaultDrawCallback_>(drawCallback_);
    RegisterColumn<nullptr>(controllerSerial_);
    return PostInit();
}

bool ModelSystem::PostInit() {
    RegisterUpdate(3, DelegateEx<float, void>::FromMethod<ModelSystem, &ModelSystem::UpdateModel>(this));
    RegisterUpdate(6, DelegateEx<float, void>::FromMethod<ModelSystem, &ModelSystem::RenderModel>(this));
    return true;
}

void ModelSystem::PrepareComponent(unsigned* component) {
    const unsigned i = *component;
    const DataLocation file(std::string(modelPath_[i].View()));
    if (file.Invalid()) {
        return;
    }
    if (file.Size() < offsetof(ModelData, corner2) + sizeof(Vector3)) {
        Log::Error("%s: too short (%u bytes) for a model header", file.Identifier().c_str(), file.Size());
        return;
    }
    Vector3 a, b;
    std::memcpy(&a, file.Memory() + offsetof(ModelData, corner1), sizeof(a));
    std::memcpy(&b, file.Memory() + offsetof(ModelData, corner2), sizeof(b));
    ComponentEntity(i).BoundingBox(AABB(a, b));
}

void ModelSystem::setModel_(unsigned index, const ModelHandleType& model) {
    graphicsModel_[index] = model;
    controllerReplaced_(index);
    Model* loaded = model.Get();
    if (loaded == nullptr) {
        return;
    }
    ComponentEntity(index).BoundingBox(loaded->BoundingBox());
    loaded->CreateAnimationController(controller_[index]);
}

void ModelSystem::AwakeComponent(unsigned* component) {
    const unsigned i = *component;
    ModelCache* cache = World()->FactoryPtr() != nullptr ? World()->Factory().ModelCache() : nullptr;
    TransformHandle transform = ComponentEntity(i).Get<TransformHandle>();
    if (transform.Exists()) {
        transform_[i] = transform;
    }
    if (cache != nullptr) {
        setModel_(i, cache->LoadImmediate(std::string(modelPath_[i].View())));
    }
}

void ModelSystem::DeinitComponent(unsigned* component) {
    const unsigned i = *component;
    delete controller_[i];
    controller_[i] = nullptr;
    controllerReplaced_(i);
}

void ModelSystem::UpdateModel(float dt) {
    for (auto it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        if (visible_[i] != 0 && controller_[i] != nullptr) {
            controller_[i]->Update(dt);
        }
    }
}

void ModelSystem::RenderModel(float) {
    RenderQueue* queue = World()->FactoryPtr() != nullptr ? World()->Factory().RenderQueue() : nullptr;
    const CameraHandle main = CameraSystem::MainCamera();
    if (queue == nullptr || !main.Exists()) {
        return;
    }
    const unsigned cameraId = main.CameraId();
    for (auto it = VisibleComponentIterator(); it.Valid(); ++it) {
        const unsigned i = **it;
        Model* model = graphicsModel_[i].Get();
        if (visible_[i] == 0 || model == nullptr) {
            continue;
        }
        const Matrix world = transform_[i].Exists() ? transform_[i].World() : Matrix::Identity;
        if (controller_[i] != nullptr) {
            model->Draw(queue, controller_[i], world, renderLayer_[i], cameraId, &renderers_[i], nullptr);
        } else {
            model->Draw(queue, world, renderLayer_[i], cameraId, &renderers_[i], nullptr);
        }
        for (Model::MeshRenderer* renderer : renderers_[i]) {
            renderer->callback = drawCallback_[i];
        }
    }
}

void ModelSystem::queueReload_(unsigned* component) {
    SyncPoint* sync = World()->FactoryPtr() != nullptr ? World()->Factory().SyncPoint() : nullptr;
    if (sync == nullptr) {
        return;
    }
    void* block = sync->FrameAllocator().Allocate(sizeof(Reload));
    if (block == nullptr) {
        // The path is stored; without room for the record the model is not reloaded.
        Log::Error("model of entity %u: no frame memory to reload %s", ComponentEntity(*component).Handle(),
                   modelPath_[*component].CStr());
        return;
    }
    new (block) Reload{this, component, modelPath_[*component]};
    sync->AddDeferredCall(DelegateEx<void*, void>::FromMethod<ModelSystem, &ModelSystem::reload_>(this), block, 0);
}

void ModelSystem::reload_(void* record) {
    const Reload& reload = *static_cast<const Reload*>(record);
    const std::string path(reload.path.View());
    ModelCache* cache = World()->FactoryPtr() != nullptr ? World()->Factory().ModelCache() : nullptr;
    if (cache == nullptr || !DataLocation::Exists(path)) {
        return;
    }
    const unsigned i = *reload.component;
    const ModelHandleType model = cache->LoadImmediate(path);
    delete controller_[i];
    controller_[i] = nullptr;
    setModel_(i, model);
}

void ModelHandle::ModelPath(const FixedString& path) {
    system_->modelPath_[*component_] = path;
    system_->queueReload_(component_);
}

AnimatedComponent ModelSystem::AnimatedComponentAt(const unsigned* component) const {
    const unsigned i = *component;
    return AnimatedComponent{controller_[i], controllerSerial_[i], graphicsModel_[i].Get()};
}

}  // namespace Talvek
