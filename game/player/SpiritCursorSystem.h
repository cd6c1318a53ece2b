// The entity system of component type "SpiritCursor": the spirit that stands in for the mouse
// pointer in the world. While it follows the mouse ("State" 0) it glides to the ground under
// the mouse at the height of the entity named by "PlayerName"; while a cinematic freezes the
// player's gestures ("State" 1) it circles the player; once a script deactivates it ("State"
// 2, the native "SpiritCursorActivate") it stays put. Every change between 0 and 1 eases the
// spirit over 1 s from where it was onto its new target. It also decides whether the flat UI
// cursor shows: always over the visible pause menu, never while the spirit follows the mouse,
// otherwise while no letterbox borders are up. The operating system's pointer is hidden from
// the system's PostInit to its Deinit, and sampler 1 of the smoke particles' material
// ("Materials/Particles/SpiritSmokeParticle.mat.bin") reads target 1 of the main camera's
// render-target group 0 when that camera has one.
// Threads: the update (phase 3) and the native on the update thread; the material's sampler is
// rebound at the frame seam (main thread); PostInit and Deinit where the world runs them.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/foundation/math/Vector3.h"
#include "engine/graphics/resources/MaterialCache.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/FixedString.h"
#include "engine/world/TransformSystem.h"
#include "game/framework/GameComponentTypes.h"
#include "game/ui/CinematicSystem.h"
#include "game/ui/UICursorSystem.h"
#include "game/ui/UIPauseMenuFamilyControllerSystem.h"
#include "script/squirrel.h"

namespace Talvek {
class Material;
class RenderTarget;
}

namespace Quillmoor {

class SpiritCursorSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::SpiritCursor;
    static constexpr unsigned FollowMouse = 0, CirclePlayer = 1, Deactivated = 2;
    static constexpr float GlideDuration = 1.0f;
    static constexpr float OrbitSpeed = 180.0f;   // degrees a second
    static constexpr float OrbitRadius = 0.5f;
    static constexpr float Hover = 0.25f;         // above the tracked entity's feet
    static constexpr unsigned SmokeSampler = 1;
    static constexpr const char* SmokeMaterialPath = "Materials/Particles/SpiritSmokeParticle.mat.bin";

    static inline const Talvek::FixedString defaultPlayerName_{"Player"};
    static inline const uint32_t defaultState_ = FollowMouse;
    static inline const float defaultGlideTime_ = GlideDuration;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    // Registers the update, hides the operating system's pointer and asks the world's material
    // cache (when the world has a factory) for the smoke material.
    [[nodiscard]] bool PostInit() override;
    // Unbinds the smoke material's render target (when it and its program are loaded), lets the
    // material go and shows the operating system's pointer again.
    void Deinit() override;
    // Takes the spirit's transform, the tracked entity's and the world's first pause menu, UI
    // cursor and cinematic (each empty when the world has none).
    void AwakeComponent(unsigned* component) override;

    // Phase 3: the smoke's sampler, the UI cursor's visibility and the spirit's movement.
    void Update(float dt);

    // Lets sampler 1 of the smoke material's pass 0 go of its render target and unbinds texture
    // slot 1 of the pass's fragment program (once it has loaded). Main thread, as drawing reads
    // both. Nothing for a null material or one without passes.
    static void ReleaseSmokeTarget(Talvek::Material* material);

    // The native: (bool) sets "State" of the first active spirit to 0 (true) or 2 (false or
    // not a bool); any other argument count does nothing. Reports no result.
    static SQInteger SpiritCursorActivate(HSQUIRRELVM v);

    uint32_t State(unsigned i) const { return state_[i]; }
    void State(unsigned i, uint32_t state) { state_[i] = state; }
    float GlideTime(unsigned i) const { return glideTime_[i]; }
    const Talvek::MaterialCache::Handle& SmokeMaterial() const { return smoke_; }

private:
    // Where the spirit's glide goes this frame for each state; false when it stays.
    bool mouseTarget_(unsigned i, Talvek::Vector3& target) const;
    bool orbitTarget_(float dt, unsigned i, Talvek::Vector3& target);
    void enterState_(unsigned i, uint32_t state);
    void glideTo_(float dt, unsigned i, const Talvek::Vector3& target);
    // Sampler 1 of the smoke material onto the main camera's group-0 target 1 at the seam.
    void feedSmoke_();
    static void bindSmoke_(void* request);

    std::vector<Talvek::FixedString> playerName_;
    std::vector<uint32_t> state_;
    std::vector<Talvek::TransformHandle> self_;
    std::vector<Talvek::TransformHandle> tracked_;
    std::vector<UIPauseMenuFamilyControllerHandle> pauseMenu_;
    std::vector<CinematicHandle> cinematic_;
    std::vector<UICursorHandle> uiCursor_;
    std::vector<float> angle_;
    std::vector<float> glideTime_;
    std::vector<Talvek::Vector3> glideStart_;

    Talvek::MaterialCache::Handle smoke_;
    bool pointerHidden_ = false;

    static const bool attributesRegistered_;
};

}  // namespace Quillmoor
