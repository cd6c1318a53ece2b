/*
 * Patches a few constants of a shader program just before a model is drawn with it. Publish stores
 * group, offset and bytes; Draw, called through the model's delegate, picks the program, checks
 * that the bytes fit and writes them over the refilled group. Bind and Retire bracket the
 * context's life: the slot is the owning pointer and the delegate holds the same address, so a
 * component must not drop its slot without Retire.
 */
#include "game/presentation/ModelEffectContext.h"

#include <algorithm>
#include <cstring>

#include "engine/foundation/core/Log.h"
#include "engine/graphics/render/RenderObject.h"
#include "engine/graphics/resources/Material.h"
#include "engine/graphics/resources/Model.h"
#include "engine/graphics/resources/ShaderProgram.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/World.h"
#include "game/presentation/LightManager.h"

namespace Quillmoor {

namespace {
using Callback = Talvek::ModelSystem::DrawCallback;

// Bind and Retire both build the delegate here, so Retire's comparison recognises the one that
// Bind installed.
Callback callbackOf(ModelEffectContext* context) {
    return Callback::FromMethod<ModelEffectContext, &ModelEffectContext::Draw>(context);
}
}  // namespace

ModelEffectContext::ModelEffectContext(const char* kind, unsigned entityId, Program program)
    : kind_(kind), entityId_(entityId), programKind_(program) {}

void ModelEffectContext::Publish(uint32_t group, uint32_t offset, const void* bytes, uint32_t size) {
    group_ = group;
    offset_ = offset;
    size_ = std::min(size, MaxBytes);
    std::memcpy(bytes_, bytes, size_);
}

Talvek::ShaderProgram* ModelEffectContext::program_(const Talvek::RenderObject& object) const {
    Talvek::Material* material = object.material.Get();
    if (material == nullptr) {
        return nullptr;
    }
    if (programKind_ == Program::DrawnPass) {
        // Luminance writes whatever program is drawn, the default material's while loading.
        return object.pass < material->PassCount() ? material->Shader(object.pass).Get() : nullptr;
    }
    if (!object.material.Loaded() || material->PassCount() == 0 || !material->Shader(0).Loaded()) {
        return nullptr;
    }
    return material->Shader(0).Get();
}

void ModelEffectContext::Draw(Talvek::RenderObject* object) {
    // The size is 0 until the first Publish, so a context bound but not yet filled writes nothing.
    if (object == nullptr || size_ == 0) {
        return;
    }
    Talvek::ShaderProgram* program = program_(*object);
    if (program == nullptr) {
        return;
    }
    // For 32 bytes at offset 16 the group must hold at least 48. Offset 4294967280 plus 32 would
    // wrap to 16 in 32 bits; the wide sum is 4294967312 and fails the check.
    const uint32_t groupBytes = program->BufferSize(group_);
    if (group_ == 0 && Talvek::Model::DrawsSkinned(*object)) {
        report_("writes constant group 0 of a skinned mesh, whose joints a refill would drop", groupBytes);
        return;
    }
    // Computed wide, so that no offset near the top of the range wraps past the check.
    if (group_ >= program->BufferCount() || uint64_t(offset_) + size_ > groupBytes) {
        // While the material loads, the default material's program is not the data's fault.
        if (object->material.Loaded()) {
            report_("writes outside its constant group", groupBytes);
        }
        return;
    }
    void* mapped = nullptr;
    program->Map(mapped, group_);
    if (mapped == nullptr) {
        return;
    }
    // The refill has to precede the copy; the other way round, the program's own values would
    // overwrite the effect's.
    program->UpdateConstants(mapped, group_);
    std::memcpy(static_cast<uint8_t*>(mapped) + offset_, bytes_, size_);
    program->Unmap(group_);
}

void ModelEffectContext::report_(const char* fault, uint32_t groupBytes) {
    if (reported_) {
        return;
    }
    // Both faults share this flag, so a context logs one message in its life. The end byte printed
    // is exclusive: 16 bytes at offset 16 read as 16 to 32.
    reported_ = true;
    Talvek::Log::Error("%s of entity %u %s (bytes %u to %llu of group %u, which holds %u): nothing is written", kind_,
                       entityId_, fault, offset_, static_cast<unsigned long long>(offset_) + size_, group_, groupBytes);
}

ModelEffectContext* ModelEffectContext::Bind(const Talvek::EntitySystem& system, unsigned index, const char* kind,
                                             Program program, Talvek::ModelHandle& model, ModelEffectContext*& slot) {
    const Talvek::EntityHandle entity = system.ComponentEntity(index);
    // The old context goes first, while model still names the model it was bound to; with the
    // handle replaced beforehand, Retire would look for the delegate on the wrong model.
    Retire(system.World(), model, slot);
    model = Talvek::ModelHandle();
    model = entity.Get<Talvek::ModelHandle>();
    if (!model.Exists()) {
        return nullptr;
    }
    // Allocated on its own, so the address in the delegate stays good when the component columns
    // grow.
    slot = new ModelEffectContext(kind, entity.Handle(), program);
    model.DrawCallback(callbackOf(slot));
    return slot;
}

void ModelEffectContext::Retire(Talvek::World* world, Talvek::ModelHandle& model, ModelEffectContext*& slot) {
    if (slot == nullptr) {
        return;
    }
    // Another effect awoken later on the same model keeps its own delegate. A world being torn
    // down has already let go of its systems (the model's may be gone): nothing to unbind then.
    const bool modelsLive = world != nullptr && world->SystemByType(Talvek::ModelSystem::Id) != nullptr;
    if (modelsLive && model.Exists() && model.DrawCallback() == callbackOf(slot)) {
        model.DrawCallback(Callback());
    }
    LightManager::AtSeam(world, Talvek::SyncPoint::Function::FromFunction<&ModelEffectContext::delete_>(), slot);
    // Cleared at once though the object lives on until its deferred deletion, so a Publish pass in
    // between skips it.
    slot = nullptr;
}

void ModelEffectContext::delete_(void* context) { delete static_cast<ModelEffectContext*>(context); }

}  // namespace Quillmoor
