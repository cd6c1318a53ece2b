// The entity system of component type "ShadowCaster": its entity's model is drawn into
// every shadow map whose camera sees it, with one of two override materials (static, or
// animated when the model has an animation controller), and its box joins the shadow fit.
// A caster without a Model is fitted but not drawn (logged). The materials are loaded once
// per world, synchronously.
// Threads: updates on the update thread; component hooks where the world runs them.
#pragma once

#include <vector>

#include "engine/foundation/math/Matrix.h"
#include "engine/graphics/render/ModelSystem.h"
#include "engine/graphics/resources/MaterialCache.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/TransformSystem.h"
#include "game/framework/GameComponentTypes.h"

namespace Quillmoor {

class ShadowCasterSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::ShadowCaster;
    static constexpr const char* StaticMaterialPath = "Materials/Shadows/StaticShadowCaster.mat.bin";
    static constexpr const char* AnimatedMaterialPath = "Materials/Shadows/AnimatedShadowCaster.mat.bin";
    static constexpr unsigned char Layer = 1;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    // Registers the drawing in phase 6 and loads the two materials.
    bool PostInit() override;
    void Deinit() override;
    void AwakeComponent(unsigned* component) override;

    // Phase 6: every visible caster queued for every shadow camera whose frustum it meets.
    void Draw(float dt);

    // Calls fit(world box) for each active caster whose model is not hidden: the entity's
    // box moved by its world matrix (identity without a Transform).
    template <class Fit>
    void ForEachBox(Fit fit) const {
        for (ComponentIterator it = ActiveComponentIterator(); it.Valid(); ++it) {
            const Talvek::ModelHandle& model = model_[*it];
            if (model.Exists() && model.Visible() == 0) {
                continue;
            }
            fit(worldBox_(*it));
        }
    }

private:
    Talvek::AABB worldBox_(unsigned index) const;

    std::vector<Talvek::ModelHandle> model_;
    std::vector<Talvek::TransformHandle> transform_;   // found at awake: the fit reads it every frame
    Talvek::MaterialCache::Handle static_;
    Talvek::MaterialCache::Handle animated_;
};

}  // namespace Quillmoor
