/*
 * Keeps each boss as one row across parallel columns plus a Cell, whose context links the state
 * callbacks and the animation getter back to that row. InitComponent fills the row and binds both;
 * from then on Update steps the machine, moves the arm plane and runs the sweep, in that order.
 * The Sweep state only raises a flag in the row, and UpdateSweep then follows that flag whatever
 * state comes next. An owner in the context marks a started row; DeinitComponent unbinds the
 * getter before it renews the cell.
 */
#include "game/enemies/ThrundleSystem.h"

#include "engine/animation/AnimTree.h"
#include "engine/animation/AnimTreeSystem.h"
#include "engine/foundation/core/Log.h"
#include "engine/foundation/math/Matrix.h"
#include "engine/foundation/math/Vector4.h"
#include "engine/foundation/os/Keyboard.h"
#include "engine/world/GameFactory.h"
#include "engine/world/World.h"
#include "game/combat/CombatEvent.h"
#include "game/combat/CombatSystem.h"
#include "game/framework/ScriptNativeRegistry.h"
#include "game/framework/SquirrelWrapSystem.h"
#include "game/framework/ScriptArgs.h"
#include "game/physics/GroundProbe.h"
#include "game/physics/ParentedPlaneSystem.h"

namespace Quillmoor {

using Talvek::EntityHandle;
using Talvek::FiniteStateUpdateParameter;
using Talvek::Vector3;
using Context = ThrundleStateContext;

namespace {
// These three constants exist for their initialisers, which register the system and the two script
// functions during static initialisation.
const Talvek::SystemRegistrar thrundleRegistrar(ThrundleSystem::Id, &ThrundleSystem::Create);
const bool stateRegistered = ScriptNativeRegistry::Register("ThrundleState", &ThrundleSystem::StateNative);
const bool delayRegistered = ScriptNativeRegistry::Register("ThrundleFallDelay", &ThrundleSystem::FallDelayNative);

constexpr float SMASH_WINDUP = 0.9f;
// Indexed by the phase that is ending, so entry 0 is the length of phase 1. With the wind-up the
// whole smash lasts 0.9 + 0.2 + 1.6667 + 0.4667 = 3.2333 s, plus what each step overshoots.
constexpr float SMASH_PHASE_TIMES[] = {0.2f, 1.6666666f, 0.46666667f};
constexpr float POSE_TIME = 8.5f;

constexpr float SMASH_DAMAGE = 300.0f;
constexpr float SMASH_RADIUS = 100.0f;
constexpr float SWEEP_DAMAGE = 50.0f;
constexpr float SWEEP_ANGLE = 170.0f;
constexpr float SWEEP_RANGE = 1.0f;

Context* contextOf(void* object) { return static_cast<Context*>(object); }

// The Thrundle of the entity whose id is argument 1, with argument 2 read as a float; an
// empty handle unless there are exactly two number arguments and the id names a live entity.
ThrundleHandle thrundleWithFloat(HSQUIRRELVM vm, SQFloat& value) {
    const ScriptArgs args(vm);
    float number = 0.0f;
    // Squirrel keeps "this" in stack slot 1, so the script's first argument is in slot 2 and its
    // second in slot 3.
    const EntityHandle entity = args.Entity(2);
    if (args.Count() != 2 || !entity.Exists() || !args.ReadNumber(3, number)) {
        return {};
    }
    value = number;
    ThrundleHandle thrundle = entity.Get<ThrundleHandle>();
    return thrundle;
}
}  // namespace

const bool ThrundleSystem::attributesRegistered_ = [] {
    using S = ThrundleSystem;
    RegisterAttribute<S, float, &S::totalSweepTime_, &defaultSweepTime_>("Total Sweep Time");
    return true;
}();

Talvek::EntitySystem* ThrundleSystem::Create() { return new ThrundleSystem; }

// Hands every per-row column to the base class. Nothing else in this class sizes these vectors,
// and the rows are indexed unchecked, so a new column needs its own line here.
bool ThrundleSystem::Init() {
    RegisterColumn<&defaultCode_>(animationCode_);
    RegisterColumn(cell_);
    RegisterColumn<nullptr>(entity_);
    RegisterColumn<nullptr>(transform_);
    RegisterColumn<nullptr>(armPlane_);
    RegisterColumn<nullptr>(armAttach_);
    RegisterColumn<nullptr>(player_);
    RegisterColumn<&defaultZero_>(armHalfLength_);
    RegisterColumn<&defaultSweeping_>(sweeping_);
    RegisterColumn<&defaultZero_>(sweepElapsed_);
    RegisterColumn<&defaultSweepTime_>(totalSweepTime_);
    return PostInit();
}

bool ThrundleSystem::PostInit() {
    RegisterUpdate(2, Talvek::DelegateEx<float, void>::FromMethod<ThrundleSystem, &ThrundleSystem::Update>(this));
    return true;
}

// The tree gets the code as it is at the moment of asking, through the row's current index. The
// codes written by the states run from 0 to 10, so the cast to unsigned loses nothing.
void ThrundleSystem::stateGetter_(void* object, unsigned* out) {
    const Context* c = contextOf(object);
    *out = static_cast<unsigned>(c->owner->animationCode_[*c->index]);
}

// Gives the states their callbacks, all on the one context, so timer and phase are shared and each
// timed state must set its timer on entry. Hold gets no callback: the animation code stays as the
// state before it left it, and no timer ends it. Only Idle, Sweep, Smash and Pose move on by
// themselves; Smash, Hold, Pose, Fall and Rest are not entered from any callback here and have to
// be asked for from outside.
void ThrundleSystem::bindStates_(Talvek::FiniteStateMachine& machine, Context* context) {
    using Enter = Talvek::DelegateEx<void*, void>;
    using Step = Talvek::DelegateEx<FiniteStateUpdateParameter, void>;
    // Each callback reads its row through the context's stable index.
    machine[ThrundleState::Idle].enter = Enter(context, [](void* object, void*) { contextOf(object)->timer = IDLE_TIME; });
    machine[ThrundleState::Idle].update = Step(context, [](void* object, FiniteStateUpdateParameter p) {
        Context* c = contextOf(object);
        ThrundleSystem& s = *c->owner;
        const unsigned i = *c->index;
        s.animationCode_[i] = 0;
        c->timer -= p.dt;
        if (c->timer <= 0.0f) {
            s.cell_[i].machine.ChangeState(ThrundleState::Sweep);
        }
    });
    machine[ThrundleState::Sweep].enter = Enter(context, [](void* object, void*) {
        Context* c = contextOf(object);
        c->timer = SWEEP_STATE_TIME;
        // Allows one sweep start per stay in the state. Without it the test in update would hold
        // on every frame of the last 1.2 s and keep setting the elapsed time back to 0.
        c->armed = true;
    });
    machine[ThrundleState::Sweep].update = Step(context, [](void* object, FiniteStateUpdateParameter p) {
        Context* c = contextOf(object);
        ThrundleSystem& s = *c->owner;
        const unsigned i = *c->index;
        s.animationCode_[i] = 1;
        c->timer -= p.dt;
        // The timer counts down, so the sweep begins 3.0333 - 1.2 = 1.8333 s into the state. At
        // the default length of 0.95 s it is over before the state ends. This test stands before
        // the change to Idle, so even one long frame that uses up the timer still starts the
        // sweep.
        if (c->timer <= SWEEP_START_LEFT && c->armed) {
            s.sweeping_[i] = 1;
            s.sweepElapsed_[i] = 0.0f;
            c->armed = false;
        }
        if (c->timer <= 0.0f) {
            s.cell_[i].machine.ChangeState(ThrundleState::Idle);
        }
    });
    machine[ThrundleState::Smash].enter = Enter(context, [](void* object, void*) {
        Context* c = contextOf(object);
        c->timer = SMASH_WINDUP;
        c->phase = 0;
    });
    machine[ThrundleState::Smash].update = Step(context, [](void* object, FiniteStateUpdateParameter p) {
        Context* c = contextOf(object);
        ThrundleSystem& s = *c->owner;
        const unsigned i = *c->index;
        c->timer -= p.dt;
        // Phases 0 to 3 give the codes 2 to 5. The code is written before the phase advances, so a
        // new phase shows from the next update.
        s.animationCode_[i] = 2 + c->phase;
        if (c->timer > 0.0f) {
            return;
        }
        // Must come before the table is read: it has entries for phases 0 to 2 only, and index 3
        // would read past its end.
        if (c->phase == 3) {
            s.cell_[i].machine.ChangeState(ThrundleState::Idle);
            return;
        }
        c->timer = SMASH_PHASE_TIMES[c->phase];
        // The blow falls once, as the wind-up ends.
        if (c->phase == 0) {
            s.smash_(i);
        }
        ++c->phase;
    });
    machine[ThrundleState::Pose].enter = Enter(context, [](void* object, void*) { contextOf(object)->timer = POSE_TIME; });
    machine[ThrundleState::Pose].update = Step(context, [](void* object, FiniteStateUpdateParameter p) {
        Context* c = contextOf(object);
        ThrundleSystem& s = *c->owner;
        const unsigned i = *c->index;
        c->timer -= p.dt;
        s.animationCode_[i] = 8;
        if (c->timer <= 0.0f) {
            s.cell_[i].machine.ChangeState(ThrundleState::HeldPose);
        }
    });
    machine[ThrundleState::HeldPose].update = Step(context, [](void* object, FiniteStateUpdateParameter) {
        Context* c = contextOf(object);
        c->owner->animationCode_[*c->index] = 9;
    });
    // There is no enter callback to reset the delay, so a script can set it before asking for the
    // fall. It is used up once: a second fall without a new delay starts at once, as does one
    // whose delay was never set. The frame that uses up the delay does not move the boss yet. The
    // speed is constant, for example 8 * 0.02 = 0.16 units down in a 0.02 s frame.
    machine[ThrundleState::Fall].update = Step(context, [](void* object, FiniteStateUpdateParameter p) {
        Context* c = contextOf(object);
        ThrundleSystem& s = *c->owner;
        const unsigned i = *c->index;
        s.animationCode_[i] = 10;
        if (c->fallDelay > 0.0f) {
            c->fallDelay -= p.dt;
        } else if (s.transform_[i].Exists()) {
            // No floor stops it: the fall goes on for as long as the state lasts.
            Vector3 at = s.transform_[i].Position();
            at.y -= FALL_SPEED * p.dt;
            s.transform_[i].Position(at);
        }
    });
    machine[ThrundleState::Rest].update = Step(context, [](void* object, FiniteStateUpdateParameter) {
        Context* c = contextOf(object);
        c->owner->animationCode_[*c->index] = 0;
    });
}

void ThrundleSystem::InitComponent(unsigned* component) {
    const unsigned i = *component;
    const EntityHandle self = ComponentEntity(i);
    // Renewed before the reference is taken and before anything is bound, because the getter and
    // the callbacks keep the address of this cell's context.
    cell_.Renew(i);
    Cell& cell = cell_[i];
    entity_[i] = self;
    // The timer is filled here as well, so that the starting Idle has its full time without
    // relying on its enter callback.
    cell.context = Context{this, component, IDLE_TIME, 0, false, 0.0f};
    Talvek::AnimTreeHandle tree = self.Get<Talvek::AnimTreeHandle>();
    if (tree.Exists() && tree.AnimationTree() != nullptr) {
        tree.AnimationTree()->BindGetter(GETTER_STATE, &cell.context, &ThrundleSystem::stateGetter_);
    }
    bindStates_(cell.machine, &cell.context);
    transform_[i] = Talvek::TransformHandle();
    transform_[i] = self.Get<Talvek::TransformHandle>();

    const auto find = [&](const char* name, Talvek::TransformHandle& out) -> EntityHandle {
        EntityHandle found;
        World()->EntityByName(found, name);
        // Emptied first, so that a reused row cannot keep the handle of an earlier component when
        // the name is not found.
        out = Talvek::TransformHandle();
        if (found.Exists()) {
            out = found.Get<Talvek::TransformHandle>();
        }
        if (!out.Exists()) {
            Talvek::Log::Warning("entity \"%s\": Thrundle finds no \"%s\" with a transform; what needs it is skipped",
                                 self.Name().c_str(), name);
        }
        return found;
    };
    const EntityHandle plane = find("LArmPlane", armPlane_[i]);
    armHalfLength_[i] = 0.0f;
    auto* planes = static_cast<ParentedPlaneSystem*>(World()->SystemByType(ParentedPlaneSystem::Id));
    unsigned* planeIndex = plane.Exists() ? plane.ComponentHandle(ParentedPlaneSystem::Id) : nullptr;
    if (planes != nullptr && planeIndex != nullptr) {
        // Half the plane's extent along its z axis: corners at z = -3 and z = 5 give 4. Without a
        // plane it stays 0, and the sweep's front then stays at the attachment point.
        armHalfLength_[i] = (planes->V1(*planeIndex).z - planes->V0(*planeIndex).z) * 0.5f;
    } else if (plane.Exists()) {
        Talvek::Log::Warning("entity \"%s\": \"LArmPlane\" has no walkable plane; the sweep runs along no arm",
                             self.Name().c_str());
    }
    find("Player", player_[i]);
    find("LArmAttach", armAttach_[i]);
}

void ThrundleSystem::unbindGetter_(unsigned i) {
    Talvek::AnimTreeHandle tree = ComponentEntity(i).Get<Talvek::AnimTreeHandle>();
    if (!tree.Exists() || tree.AnimationTree() == nullptr) {
        return;
    }
    const auto* entry = tree.AnimationTree()->Getters().Find(GETTER_STATE);
    // Clears the getter only if it still points at this row's context, so that a binding made by
    // someone else on the same tree is left alone.
    if (entry != nullptr && entry->value.object == &cell_[i].context) {
        tree.AnimationTree()->BindGetter(GETTER_STATE, nullptr, nullptr);
    }
}

void ThrundleSystem::DeinitComponent(unsigned* component) {
    const unsigned i = *component;
    // A row that was never started has no owner and nothing bound. The getter goes first, because
    // it is recognised by the address of the context that Renew is about to replace.
    if (cell_[i].context.owner != nullptr) {
        unbindGetter_(i);
    }
    cell_.Renew(i);
}

// Centres the circle on the player's own x and z, so the boss's distance from her does not matter.
// Without a combat system or a player the smash still plays through its phases but strikes
// nothing.
void ThrundleSystem::smash_(unsigned i) {
    auto* combat = static_cast<CombatSystem*>(World()->SystemByType(CombatSystem::Id));
    if (combat == nullptr || !player_[i].Exists()) {
        return;
    }
    const Vector3 at = player_[i].WorldPosition();
    CircularAttackEvent smash;
    smash.factionMask = CombatFaction::PLAYER;
    smash.damage = SMASH_DAMAGE;
    smash.attackKind = AttackKind::Flying;
    smash.source = entity_[i];
    smash.radius = SMASH_RADIUS;
    smash.centre = Talvek::Vector2(at.x, at.z);
    smash.Fire(*combat);
}

// Copies the attachment point's world position and rotation to the plane, the rotation turned from
// a quaternion into Euler angles. The scale is dropped, so the plane keeps its own.
void ThrundleSystem::followArm_(unsigned i) {
    if (!armAttach_[i].Exists() || !armPlane_[i].Exists()) {
        return;
    }
    Vector3 translation;
    Talvek::Vector4 rotation;
    Vector3 scale;
    armAttach_[i].World().Decompose(translation, rotation, scale);
    armPlane_[i].Position(translation);
    armPlane_[i].Rotation(Talvek::Vector4::QuaternionToEuler(rotation));
}

void ThrundleSystem::Update(float dt) {
    // Read once before the loop, so that one key press starts the sweep of every started boss.
    const bool key = Talvek::KeyboardBase::IsTriggered(SWEEP_KEY, 0);
    for (ComponentIterator it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        if (cell_[i].context.owner == nullptr) {
            continue;   // not started, or already ended
        }
        // The machine runs first, so a sweep it starts is tested in the same frame at elapsed time
        // 0.
        cell_[i].machine.Update(dt);
        followArm_(i);
        if (key) {
            sweeping_[i] = 1;
            sweepElapsed_[i] = 0.0f;
        }
        UpdateSweep(i, dt);
    }
}

// Moves a front along the arm and strikes a player it has reached or passed. The front m runs from
// a - f * half to a + f * half: with half 2 and a total of 0.95 s, it is 2 units behind a at 0 s,
// at a itself at 0.475 s, and 2 units beyond at 0.95 s. The strike is tried again on each frame of
// the sweep.
void ThrundleSystem::UpdateSweep(unsigned i, float dt) {
    if (sweeping_[i] == 0) {
        return;
    }
    if (sweepElapsed_[i] > totalSweepTime_[i]) {
        sweeping_[i] = 0;
    }
    // The total is a divisor below, so a zero or negative one skips the strike; the elapsed time
    // still grows and ends the sweep.
    if (armAttach_[i].Exists() && player_[i].Exists() && totalSweepTime_[i] > 0.0f) {
        const Talvek::Matrix& arm = armAttach_[i].World();
        const Vector3 a = armAttach_[i].WorldPosition();
        const Vector3 forward = arm.Forward();
        const Vector3 f = forward.IsZero() ? Vector3() : (Vector3() - forward).Normalized();
        const float half = armHalfLength_[i];
        const Vector3 m = a - f * half + f * (2.0f * half) * (sweepElapsed_[i] / totalSweepTime_[i]);
        const Vector3 p = player_[i].WorldPosition();
        // The signed distance of the player from the front along f: zero or less means that the
        // front has reached her.
        const float d = (p - m).Dot(f);
        auto* combat = static_cast<CombatSystem*>(World()->SystemByType(CombatSystem::Id));
        if (d <= 0.0f && combat != nullptr && GroundProbe::FloorPlaneUnder(p.x, p.y, p.z) != nullptr) {
            ConicAttackEvent sweep;
            sweep.factionMask = CombatFaction::PLAYER;
            sweep.damage = SWEEP_DAMAGE;
            sweep.attackKind = AttackKind::Flying;
            sweep.source = entity_[i];
            sweep.angle = SWEEP_ANGLE;
            sweep.range = SWEEP_RANGE;
            // The cone starts half a unit behind the front, so with a range of 1 it reaches about
            // half a unit ahead of it.
            const Vector3 apex = m - f * 0.5f;
            sweep.apex = Talvek::Vector2(apex.x, apex.z);
            sweep.direction = f;
            sweep.Fire(*combat);
        }
    }
    // Advanced after the test, so that the first frame tests the near end of the arm.
    sweepElapsed_[i] += dt;
}

SQInteger ThrundleSystem::StateNative(HSQUIRRELVM vm) {
    EntityHandle entity;
    SQInteger state = 0;
    if (!ScriptArgs(vm).ReadEntityNumbers(2, entity, &state)) {
        return 0;
    }
    ThrundleHandle thrundle = entity.Get<ThrundleHandle>();
    // Checked before the cast to int, because a wider SQInteger could otherwise be cut down to a
    // valid state number.
    if (!thrundle.Exists() || state < 0 || state >= ThrundleState::Count) {
        return 0;
    }
    thrundle.Machine().ChangeState(static_cast<int>(state));
    return 0;
}

SQInteger ThrundleSystem::FallDelayNative(HSQUIRRELVM vm) {
    SQFloat delay = 0;
    ThrundleHandle thrundle = thrundleWithFloat(vm, delay);
    if (thrundle.Exists()) {
        // Only stores the delay and does not ask for the fall. The value counts down only in the
        // Fall state, and zero or less means no wait.
        thrundle.Context().fallDelay = static_cast<float>(delay);
    }
    return 0;
}

}  // namespace Quillmoor
