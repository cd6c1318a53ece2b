// The entity system of component type "Water": animates a water surface model. Each
// component scrolls two texture offsets by "Velocity0" and "Velocity1" per second, wrapped
// into [0, 1], and every time its model is drawn hands the water shader the offsets, the
// inverse view-projection of the main camera and that camera's G-buffer depth target (group
// 0, target 1, on sampler 3), from which the shader rebuilds the scene under the surface.
// The water material ("Materials/Effects/Water.mat.bin") is read again from its file at
// every awake; while that load runs, the default material stands in and gets nothing.
// Threads: the scrolling update on the update thread; awake and deinit where the world runs
// its hooks; the draw callback on the main thread, reading offsets published at the seam.
#pragma once

#include <vector>

#include "engine/foundation/math/Matrix.h"
#include "engine/foundation/math/Vector2.h"
#include "engine/graphics/render/ModelSystem.h"
#include "engine/world/EntitySystem.h"
#include "game/framework/GameComponentTypes.h"

namespace Talvek {
class Camera;
class ShaderProgram;
struct RenderObject;
}  // namespace Talvek

namespace Quillmoor {

class WaterSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::Water;
    static constexpr const char* MaterialPath = "Materials/Effects/Water.mat.bin";
    // The bytes of constant group 0 the callback writes, and the smallest group it writes.
    static constexpr unsigned InverseViewProjectionAt = 192;
    static constexpr unsigned Offset0At = 264;
    static constexpr unsigned Offset1At = 272;
    static constexpr unsigned ConstantBytes = 280;
    // The sampler that gets the depth target.
    static constexpr unsigned DepthSampler = 3;

    static inline const Talvek::Vector2 defaultVelocity_{0, 0};

    // What the model's draw delegate is bound to: the component and the offsets last
    // published for drawing. Owned by the system; deleted at the seam after the component's
    // deinit, once no queued draw can reach it.
    struct Context {
        WaterSystem* system = nullptr;
        unsigned* component = nullptr;
        Talvek::Vector2 offset0;
        Talvek::Vector2 offset1;

        // The model's draw callback (main thread).
        void Draw(Talvek::RenderObject* object);
    };

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    // Registers the scrolling update in phase 3.
    bool PostInit() override;
    // Reloads the water material, keeps the model and binds the draw callback to it.
    void AwakeComponent(unsigned* component) override;
    // Unbinds the callback from a model still there and deletes the context at the next seam.
    void DeinitComponent(unsigned* component) override;

    // Phase 3: scrolls and wraps the offsets of every active component, then has them
    // published for drawing at the seam.
    void Update(float dt);
    // Copies the offsets of every active component into its context (seam, main thread).
    void Publish(void* unused);

    // Each coordinate brought into [0, 1] by steps of 1; exactly 0 and 1 stay.
    static Talvek::Vector2 Wrap(Talvek::Vector2 offset);
    // The constants the callback writes into a mapped group 0 of at least ConstantBytes.
    static void WriteConstants(unsigned char* group, const Talvek::Matrix& inverseViewProjection,
                               const Talvek::Vector2& offset0, const Talvek::Vector2& offset1);

    const Talvek::Vector2& Offset0(unsigned index) const { return offset0_[index]; }
    const Talvek::Vector2& Offset1(unsigned index) const { return offset1_[index]; }
    void Offsets(unsigned index, const Talvek::Vector2& offset0, const Talvek::Vector2& offset1) {
        offset0_[index] = offset0;
        offset1_[index] = offset1;
    }
    const Context* ContextOf(unsigned index) const { return context_[index]; }

private:
    static void deleteContext_(void* context);

    std::vector<Talvek::Vector2> velocity0_;
    std::vector<Talvek::Vector2> velocity1_;
    std::vector<Talvek::ModelHandle> model_;
    std::vector<Talvek::Vector2> offset0_;
    std::vector<Talvek::Vector2> offset1_;
    std::vector<Context*> context_;

    static const bool attributesRegistered_;
};

}  // namespace Quillmoor
