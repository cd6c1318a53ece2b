#include "game/presentation/WaterSystem.h"

#include "engine/graphics/render/Camera.h"
#include "engine/graphics/render/CameraSystem.h"
#include "engine/graphics/render/ComponentLookup.h"
#include "engine/graphics/render/RenderObject.h"
#include "engine/graphics/resources/Material.h"
#include "engine/graphics/resources/ShaderProgram.h"
#include "game/presentation/LightConstants.h"
#include "game/presentation/LightManager.h"

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar waterRegistrar(WaterSystem::Id, &WaterSystem::Create);
}  // namespace

// The order fixes the packed record of concept and world files.
const bool WaterSystem::attributesRegistered_ = [] {
    using S = WaterSystem;
    RegisterAttribute<S, Talvek::Vector2, &S::velocity0_, &defaultVelocity_>("Velocity0");
    RegisterAttribute<S, Talvek::Vector2, &S::velocity1_, &defaultVelocity_>("Velocity1");
    return true;
}();

Talvek::EntitySystem* WaterSystem::Create() { return new WaterSystem; }

bool WaterSystem::Init() {
    RegisterColumn<&defaultVelocity_>(velocity0_);
    RegisterColumn<&defaultVelocity_>(velocity1_);
    RegisterColumn<nullptr>(model_);
    RegisterColumn<nullptr>(offset0_);
    RegisterColumn<nullptr>(offset1_);
    RegisterColumn<nullptr>(context_);
    return PostInit();
}

bool WaterSystem::PostInit() {
    RegisterUpdate(3, Talvek::DelegateEx<float, void>::FromMethod<WaterSystem, &WaterSystem::Update>(this));
    return true;
}

void WaterSystem::AwakeComponent(unsigned* component) {
    const unsigned i = *component;
    // Read the material again from its file: a material bound to a camera's target by an
    // earlier world does not keep that (possibly deleted) target. The handle is not kept.
    if (Talvek::MaterialCache* materials = LightManager::MaterialsOf(Talvek::FactoryOf(World()))) {
        Talvek::MaterialCache::Handle water = materials->LoadImmediate(MaterialPath);
        materials->Reload(water);
        materials->Unload(water);
    }
    offset0_[i] = Talvek::Vector2(0, 0);
    offset1_[i] = Talvek::Vector2(0, 0);
    model_[i] = ComponentEntity(i).Get<Talvek::ModelHandle>();
    if (context_[i] == nullptr) {
        context_[i] = new Context{this, component, {}, {}};
    }
    if (model_[i].Exists()) {
        model_[i].DrawCallback(Talvek::ModelSystem::DrawCallback::FromMethod<Context, &Context::Draw>(context_[i]));
    }
}

void WaterSystem::DeinitComponent(unsigned* component) {
    const unsigned i = *component;
    Context* context = context_[i];
    context_[i] = nullptr;
    model_[i] = Talvek::ModelHandle();
    if (context == nullptr) {
        return;
    }
    // A model that stays (only the water went) must not call the context once it is gone.
    Talvek::ModelHandle model = ComponentEntity(i).Get<Talvek::ModelHandle>();
    if (model.Exists() && model.DrawCallback().Object() == context) {
        model.DrawCallback(Talvek::ModelSystem::DrawCallback());
    }
    // Draws queued before this seam may still reach the context: it goes at the next one. The
    // context itself is the call's data.
    LightManager::AtSeam(World(), Talvek::SyncPoint::Function::FromFunction<&WaterSystem::deleteContext_>(), context);
}

void WaterSystem::deleteContext_(void* context) { delete static_cast<Context*>(context); }

Talvek::Vector2 WaterSystem::Wrap(Talvek::Vector2 offset) {
    for (float* c : {&offset.x, &offset.y}) {
        while (*c < 0.0f) {
            *c += 1.0f;
        }
        while (*c > 1.0f) {
            *c -= 1.0f;
        }
    }
    return offset;
}

void WaterSystem::Update(float dt) {
    bool any = false;
    for (ComponentIterator it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        offset0_[i] = Wrap(offset0_[i] + velocity0_[i] * dt);
        offset1_[i] = Wrap(offset1_[i] + velocity1_[i] * dt);
        any = true;
    }
    if (any) {
        LightManager::AtSeam(World(), Talvek::SyncPoint::Function::FromMethod<WaterSystem, &WaterSystem::Publish>(this),
                             nullptr);
    }
}

void WaterSystem::Publish(void*) {
    for (ComponentIterator it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        if (Context* context = context_[i]) {
            context->offset0 = offset0_[i];
            context->offset1 = offset1_[i];
        }
    }
}

void WaterSystem::WriteConstants(unsigned char* group, const Talvek::Matrix& inverseViewProjection,
                                 const Talvek::Vector2& offset0, const Talvek::Vector2& offset1) {
    LightConstants out(group);
    out.Put(InverseViewProjectionAt, inverseViewProjection);
    out.Put(Offset0At, offset0);
    out.Put(Offset1At, offset1);
}

void WaterSystem::Context::Draw(Talvek::RenderObject* object) {
    if (object == nullptr || !LightManager::Ready(object->material)) {
        return;
    }
    // While a reload runs the slot counts as loaded but shows the cache's default material:
    // its shader has no room for the water's constants and its sampler is not the water's.
    Talvek::Material* material = object->material.Get();
    if (object->material.Cache() == nullptr || material == object->material.Cache()->Default()) {
        return;
    }
    Talvek::ShaderProgram* program = material->Shader(0).Get();
    if (program->BufferCount() == 0 || program->BufferSize(0) < ConstantBytes) {
        return;
    }
    const Talvek::CameraHandle main = Talvek::CameraSystem::MainCamera();
    Talvek::Camera* camera = main.Exists() ? main.GraphicsCamera() : nullptr;
    if (camera == nullptr) {
        return;
    }
    if (camera->MRTGroupCount() > 0) {
        LightManager::Bind(material, DepthSampler, camera->RenderTarget(LightManager::Depth, 0));
    }
    void* mapped = nullptr;
    program->Map(mapped, 0);
    if (mapped == nullptr) {
        return;
    }
    program->UpdateConstants(mapped, 0);
    WriteConstants(static_cast<unsigned char*>(mapped), (camera->Projection() * camera->View()).Inversed(), offset0,
                   offset1);
    program->Unmap(0);
}

}  // namespace Quillmoor
