// The object of a model's draw delegate for the model shader effects (dissolve, corruption,
// light ray, luminance control): the constant group of the model's program that the effect
// writes, where in it, and the bytes. The bytes are a copy of the effect's columns taken at
// the frame seam (Publish), so the draw on the main thread never reads the columns that the
// update thread is writing for the next frame.
// Owned by the effect's system: Bind makes it in AwakeComponent; Retire, in DeinitComponent,
// unbinds it from the model and frees it at the next seam, after the render objects queued
// before that removal (which may still call it) have been drawn.
// Threads: Bind and Retire where the world awakes and removes components; Publish at the seam
// (main thread, update thread waiting) or while the component awakes; Draw on the main thread.
#pragma once

#include <cstdint>

#include "engine/graphics/render/ModelSystem.h"

namespace Talvek {
class EntitySystem;
class ShaderProgram;
class World;
struct RenderObject;
}  // namespace Talvek

namespace Quillmoor {

class ModelEffectContext {
public:
    static constexpr uint32_t MaxBytes = 32;

    // The program an effect writes: pass 0's, once the material and that shader have loaded
    // (dissolve, corruption, light ray), or the drawn pass's, whatever has loaded (luminance).
    enum class Program { PassZeroLoaded, DrawnPass };

    ModelEffectContext(const char* kind, unsigned entityId, Program program);
    ModelEffectContext(const ModelEffectContext&) = delete;
    ModelEffectContext& operator=(const ModelEffectContext&) = delete;

    // Sets what every later draw writes: size bytes (at most MaxBytes; more are cut) at the
    // byte offset inside the constant group.
    void Publish(uint32_t group, uint32_t offset, const void* bytes, uint32_t size);
    // The model's draw callback, after the standard constant update of the object's pass:
    // maps the group, refills it with the program's own values, overwrites the effect's bytes
    // and unmaps it. Writes nothing when the bytes would leave the group (logged once), when
    // group 0 of a skinned mesh would lose its joints, or before the program has loaded.
    void Draw(Talvek::RenderObject* object);

    // Makes the component's context and binds it as the draw delegate of the entity's model,
    // first retiring a context the component still has. An entity without a Model component
    // gets nothing: model is emptied and slot stays null.
    static ModelEffectContext* Bind(const Talvek::EntitySystem& system, unsigned index, const char* kind,
                                    Program program, Talvek::ModelHandle& model, ModelEffectContext*& slot);
    // Unbinds the model's delegate while it still calls this context, and hands the context to
    // a call deferred to the next seam that deletes it (at once in a world without a seam).
    // slot becomes null; a null slot does nothing.
    static void Retire(Talvek::World* world, Talvek::ModelHandle& model, ModelEffectContext*& slot);
    uint32_t Group() const { return group_; }
    uint32_t Offset() const { return offset_; }
    uint32_t Size() const { return size_; }
    const uint8_t* Bytes() const { return bytes_; }

private:
    static void delete_(void* context);
    Talvek::ShaderProgram* program_(const Talvek::RenderObject& object) const;
    void report_(const char* fault, uint32_t groupBytes);

    const char* kind_;   // the component type's name, for the log
    unsigned entityId_;
    Program programKind_;
    uint32_t group_ = 0;
    uint32_t offset_ = 0;
    uint32_t size_ = 0;
    alignas(16) uint8_t bytes_[MaxBytes] = {};
    bool reported_ = false;
};

}  // namespace Quillmoor
