/*
 * Moves a spirit through the world in place of the mouse pointer and decides each frame whether
 * the flat UI cursor shows. Update first feeds the smoke material, then picks for each active
 * spirit a cursor visibility and a target, and glideTo_ moves the spirit there. State, glide clock
 * and glide start are kept per component; enterState_ changes all three together, while the script
 * native writes the state alone. Texture binding is deferred to the frame seam when a sync point
 * and frame memory are available. AwakeComponent caches the handles that Update tests before use.
 */
#include "game/player/SpiritCursorSystem.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/foundation/math/Interpolation.h"
#include "engine/foundation/math/Math.h"
#include "engine/foundation/os/Mouse.h"
#include "engine/foundation/os/OS.h"
#include "engine/foundation/threads/SyncPoint.h"
#include "engine/graphics/device/FragmentShader.h"
#include "engine/graphics/render/CameraSystem.h"
#include "engine/graphics/render/ComponentLookup.h"
#include "engine/graphics/resources/Material.h"
#include "engine/graphics/resources/ShaderProgram.h"
#include "engine/world/GameFactory.h"
#include "engine/world/World.h"
#include "game/combat/GroundPick.h"
#include "game/framework/ScriptNativeRegistry.h"
#include "game/framework/ScriptArgs.h"
#include "game/player/LaylaSystem.h"

namespace Quillmoor {

using Talvek::Vector3;

namespace {
const Talvek::SystemRegistrar spiritCursorRegistrar(SpiritCursorSystem::Id, &SpiritCursorSystem::Create);
const bool activateRegistered =
    ScriptNativeRegistry::Register("SpiritCursorActivate", &SpiritCursorSystem::SpiritCursorActivate);

// The handle of the first active component of a world's system of that type; empty without.
template <class Handle>
Handle firstOf(Talvek::World* world) {
    using System = typename Handle::SystemType;
    auto* system = static_cast<System*>(world->SystemByType(System::Id));
    if (system == nullptr) {
        return Handle();
    }
    auto it = system->ActiveComponentIterator();
    // Pairs the system with the component's own handle, which callers can keep between frames and
    // test with Exists().
    return it.Valid() ? Handle(system, system->ComponentHandle(*it)) : Handle();
}

// The first active player component of the world that has its record; null without one.
PlayerRecord* firstPlayer(Talvek::World* world) {
    auto* players = static_cast<LaylaSystem*>(world->SystemByType(LaylaSystem::Id));
    if (players == nullptr) {
        return nullptr;
    }
    auto it = players->ActiveComponentIterator();
    // HasRecord comes before Record, so an active component without its record gives null. Callers
    // ask again each frame instead of storing the pointer.
    return it.Valid() && players->HasRecord(*it) ? &players->Record(*it) : nullptr;
}

// What the seam binds: copied into the frame allocator, so it outlives the frame that asked.
struct SmokeBinding {
    Talvek::Material* material;
    Talvek::RenderTarget* target;
};
}  // namespace

const bool SpiritCursorSystem::attributesRegistered_ = [] {
    using S = SpiritCursorSystem;
    RegisterAttribute<S, Talvek::FixedString, &S::playerName_, &defaultPlayerName_>("PlayerName");
    RegisterAttribute<S, unsigned, &S::state_, &defaultState_>("State");
    return true;
}();

Talvek::EntitySystem* SpiritCursorSystem::Create() { return new SpiritCursorSystem; }

bool SpiritCursorSystem::Init() {
    RegisterColumn<&defaultPlayerName_>(playerName_);
    RegisterColumn<&defaultState_>(state_);
    RegisterColumn<nullptr>(self_);
    RegisterColumn<nullptr>(tracked_);
    RegisterColumn<nullptr>(pauseMenu_);
    RegisterColumn<nullptr>(cinematic_);
    RegisterColumn<nullptr>(uiCursor_);
    RegisterColumn<nullptr>(angle_);
    // Starting at the full duration means a new spirit has no glide pending: it goes straight to
    // its first target instead of easing from an unset start point.
    RegisterColumn<&defaultGlideTime_>(glideTime_);
    RegisterColumn<nullptr>(glideStart_);
    return PostInit();
}

bool SpiritCursorSystem::PostInit() {
    RegisterUpdate(3, Talvek::DelegateEx<float, void>::FromMethod<SpiritCursorSystem, &SpiritCursorSystem::Update>(this));
    // The flag pairs each hide with one show, so Deinit restores the pointer only if this system
    // has hidden it.
    if (!pointerHidden_) {
        Talvek::OS::Instance().CursorSetVisibility(false);
        pointerHidden_ = true;
    }
    Talvek::GameFactory* factory = Talvek::FactoryOf(World());
    // The Valid test keeps a repeated PostInit from loading the material a second time while
    // Deinit unloads it once.
    if (factory != nullptr && factory->MaterialCache() != nullptr && !smoke_.Valid()) {
        smoke_ = factory->MaterialCache()->Load(SmokeMaterialPath);
    }
    return true;
}

void SpiritCursorSystem::Deinit() {
    if (smoke_.Valid()) {
        // The target is released before the unload, while the handle still leads to the material.
        // A material that has not loaded is passed as null, which the call ignores.
        ReleaseSmokeTarget(smoke_.Loaded() ? smoke_.Get() : nullptr);
        smoke_.Cache()->Unload(smoke_);
        smoke_ = Talvek::MaterialCache::Handle();
    }
    if (pointerHidden_) {
        Talvek::OS::Instance().CursorSetVisibility(true);
        pointerHidden_ = false;
    }
    EntitySystem::Deinit();
}

void SpiritCursorSystem::ReleaseSmokeTarget(Talvek::Material* material) {
    if (material == nullptr || material->PassCount() == 0) {
        return;
    }
    // The cached material outlives the world and its camera: the sampler lets go of the
    // camera's target even when the program has not loaded yet.
    Talvek::Material::Pass& pass = material->PassByIndex(0);
    if (SmokeSampler < pass.Samplers().size()) {
        pass.SamplerByIndex(SmokeSampler).ClearTexture();
    }
    // A sampler without a source binds nothing, so the stage would keep the target it was given last.
    Talvek::ShaderProgram* program = material->Shader(0).Loaded() ? material->Shader(0).Get() : nullptr;
    if (program != nullptr && program->FragmentShader() != nullptr) {
        program->FragmentShader()->UnbindTexture_(SmokeSampler);
    }
}

void SpiritCursorSystem::AwakeComponent(unsigned* component) {
    const unsigned i = *component;
    self_[i] = Talvek::TransformHandle();
    self_[i] = ComponentEntity(i).Get<Talvek::TransformHandle>();
    // Left empty when no live entity has the name; mouseTarget_ then reports no target and the
    // spirit stays where it is.
    tracked_[i] = Talvek::TransformHandle();
    Talvek::EntityHandle tracked;
    World()->EntityByName(tracked, playerName_[i].Str());
    if (tracked.Exists() && World()->IsLive(tracked)) {
        tracked_[i] = tracked.Get<Talvek::TransformHandle>();
    }
    pauseMenu_[i] = firstOf<UIPauseMenuFamilyControllerHandle>(World());
    uiCursor_[i] = firstOf<UICursorHandle>(World());
    cinematic_[i] = firstOf<CinematicHandle>(World());
}

void SpiritCursorSystem::Update(float dt) {
    auto it = ActiveComponentIterator();
    // The material is shared by the whole system, so it is fed once a frame and not once per
    // spirit, and only while a spirit is active.
    if (it.Valid()) {
        feedSmoke_();
    }
    for (; it.Valid(); ++it) {
        const unsigned i = *it;
        // The UI cursor's state is decided once a frame and then set once: hiding and showing
        // it again in the same frame would restart its fade every frame.
        const bool borders = cinematic_[i].Exists() && cinematic_[i].Borders();
        bool showCursor = false;
        bool moves = true;
        Vector3 target;
        // The pause menu is tested before the state and changes neither state nor glide clock, so
        // a glide cut short by pausing carries on from the same point afterwards.
        if (pauseMenu_[i].Exists() && pauseMenu_[i].Visible()) {
            showCursor = true;
            moves = false;
        } else if (state_[i] == Deactivated) {
            showCursor = !borders;
            moves = false;
        } else {
            PlayerRecord* player = firstPlayer(World());
            // States 0 and 1 are chosen afresh here every frame from the player's record, so only
            // Deactivated lasts by itself. Without a player record the spirit follows the mouse.
            if (player != nullptr && player->gesturesFrozen != 0) {
                enterState_(i, CirclePlayer);
                showCursor = !borders;
                moves = orbitTarget_(dt, i, target);
            } else {
                enterState_(i, FollowMouse);
                moves = mouseTarget_(i, target);
            }
        }
        if (uiCursor_[i].Exists()) {
            uiCursor_[i].Visible(showCursor);
        }
        if (moves) {
            glideTo_(dt, i, target);
        }
    }
}

void SpiritCursorSystem::enterState_(unsigned i, uint32_t state) {
    // Update calls this every frame; without the early return the clock would go back to 0 each
    // time and the glide would never get past its beginning.
    if (state_[i] == state) {
        return;
    }
    state_[i] = state;
    glideTime_[i] = 0.0f;
    glideStart_[i] = self_[i].Exists() ? self_[i].WorldPosition() : Vector3::Zero;
}

bool SpiritCursorSystem::mouseTarget_(unsigned i, Vector3& target) const {
    if (!tracked_[i].Exists()) {
        return false;
    }
    const float height = tracked_[i].WorldPosition().y + Hover;
    // The pick leaves its point alone when the ray misses the plane: a NaN tells the miss apart.
    const float none = std::numeric_limits<float>::quiet_NaN();
    Vector3 hit(none, none, none);
    PickGroundPoint(hit, Talvek::MouseBase::GetMouseNormalizedPosition(0), height);
    if (std::isnan(hit.x)) {
        return false;
    }
    // The ray is met with a plane 0.25 above the tracked entity and the hit is then lowered by the
    // same amount. With the entity at height 2 the plane lies at 2.25 and the target ends at 2.
    target = hit - Vector3(0, Hover, 0);
    return true;
}

bool SpiritCursorSystem::orbitTarget_(float dt, unsigned i, Vector3& target) {
    // The angle is kept when circling ends, so the next circling goes on from it. From 0, half a
    // second at 180 degrees a second gives 90 degrees, which places the target 0.5 along z and
    // 0.25 above the player.
    angle_[i] += OrbitSpeed * dt;
    PlayerRecord* player = firstPlayer(World());
    if (player == nullptr || !player->transform.Exists()) {
        return false;
    }
    const float theta = angle_[i] * Talvek::Math::PI / 180.0f;
    target = player->transform.WorldPosition() + Vector3(std::cos(theta), 0, std::sin(theta)) * OrbitRadius +
             Vector3(0, Hover, 0);
    return true;
}

void SpiritCursorSystem::glideTo_(float dt, unsigned i, const Vector3& target) {
    if (!self_[i].Exists()) {
        return;
    }
    // The clock stops once it has passed the duration, and the clamp below holds the fraction at
    // 1, so from then on the spirit sits exactly on its target, even a moving one.
    if (glideTime_[i] <= GlideDuration) {
        glideTime_[i] += dt;
    }
    const float d = std::clamp(glideTime_[i] / GlideDuration, 0.0f, 1.0f);
    // The target is read anew each frame while the start stays fixed, so the glide bends toward a
    // moving target and still arrives on time.
    self_[i].WorldPosition(glideStart_[i] + (target - glideStart_[i]) * Talvek::Interpolation::EaseSquareInOut(d));
}

void SpiritCursorSystem::feedSmoke_() {
    Talvek::Material* material = smoke_.Loaded() ? smoke_.Get() : nullptr;
    if (material == nullptr || material->PassCount() == 0 ||
        SmokeSampler >= material->PassByIndex(0).Samplers().size()) {
        return;
    }
    const Talvek::CameraHandle camera = Talvek::CameraSystem::MainCamera();
    if (!camera.Exists()) {
        return;
    }
    const auto& groups = camera.RenderTargets();
    // Index 1 is read next, so group 0 must hold at least two targets and the second must be set.
    if (groups.empty() || groups[0].size() < 2 || groups[0][1] == nullptr) {
        return;
    }
    Talvek::RenderTarget* target = groups[0][1];
    // Once the sampler reads this target there is nothing to request; a camera with a different
    // target makes the test fail and leads to a new binding.
    if (material->PassByIndex(0).SamplerByIndex(SmokeSampler).Source() == target) {
        return;
    }
    // The main thread may be drawing with the material: the sampler changes at the seam.
    Talvek::GameFactory* factory = Talvek::FactoryOf(World());
    Talvek::SyncPoint* sync = factory != nullptr ? factory->SyncPoint() : nullptr;
    void* memory = sync != nullptr ? sync->FrameAllocator().Allocate(sizeof(SmokeBinding)) : nullptr;
    // Without a sync point or frame memory the binding happens at once, from a local that lives
    // until the call returns.
    if (memory == nullptr) {
        SmokeBinding now{material, target};
        bindSmoke_(&now);
        return;
    }
    auto* request = new (memory) SmokeBinding{material, target};
    sync->AddDeferredCall(Talvek::SyncPoint::Function::FromFunction<&SpiritCursorSystem::bindSmoke_>(), request, 0);
}

void SpiritCursorSystem::bindSmoke_(void* request) {
    const auto* binding = static_cast<const SmokeBinding*>(request);
    // Pass and sampler are indexed without checks because feedSmoke_ tested both before making the
    // request.
    binding->material->PassByIndex(0).SamplerByIndex(SmokeSampler).RenderTarget(binding->target);
}

SQInteger SpiritCursorSystem::SpiritCursorActivate(HSQUIRRELVM v) {
    const ScriptArgs args(v);
    // Squirrel keeps the call's environment object in stack slot 1, so the single argument is read
    // from slot 2 below.
    if (args.Count() != 1) {
        return 0;
    }
    Talvek::World* world = args.World();
    auto* spirits = world != nullptr ? static_cast<SpiritCursorSystem*>(world->SystemByType(Id)) : nullptr;
    if (spirits == nullptr) {
        return 0;
    }
    auto it = spirits->ActiveComponentIterator();
    if (!it.Valid()) {
        return 0;
    }
    // Written without enterState_, so the glide clock is not restarted: a spirit reactivated after
    // a finished glide goes directly to the mouse target.
    spirits->state_[*it] = args.IsTrue(2) ? FollowMouse : Deactivated;
    return 0;
}

}  // namespace Quillmoor
