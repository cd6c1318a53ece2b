// The swamp queen's attack states (leaper eggs, rock rain, toxic moths, spikes, the water ball
// and its beam) and the listener through which the player's lightning strikes the ball.
#include <algorithm>

#include "engine/animation/ClipInstance.h"
#include "engine/particles/ParticleSphereEmitter.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/foundation/math/Math.h"
#include "engine/foundation/math/Matrix.h"
#include "game/combat/CombatEvent.h"
#include "game/combat/CombatNames.h"
#include "game/enemies/LeaperEggSystem.h"
#include "game/enemies/RockRainSystem.h"
#include "game/enemies/SwampQueenSystem.h"
#include "game/player/LaylaSystem.h"
#include "game/presentation/EffectSetSystem.h"

namespace Quillmoor {

using Talvek::FiniteStateUpdateParameter;
using Talvek::Vector3;
namespace State = SwampQueenState;

namespace {
constexpr float EGG_INTERVAL = 0.2f;
// Compared with squared lengths, so 0.04 stands for a distance of 0.2 units.
constexpr float EGG_MIN_DISTANCE_SQUARED = 0.04f;
constexpr float ROCK_START = 2.0f;
constexpr float ROCK_END = 7.0f;
constexpr float ROCK_INTERVAL = 0.25f;
constexpr float ROCK_HEIGHT = 6.0f;
constexpr float MOTH_INTERVAL = 0.2f;
constexpr float MOTH_END = 2.5f;
constexpr float SPIKE_START = 2.0f;
constexpr float SPIKE_END = 5.0f;
constexpr float SPIKE_INTERVAL = 0.1f;
constexpr float BALL_GROW_TIME = 3.0f;
constexpr float BALL_WAIT_TIME = 3.0f;
constexpr float BEAM_RISE = 1.0f / 3.0f;
constexpr float BEAM_TIME = 5.0f;
// Also a square: the beam catches the player less than 0.1 units to either side of its middle
// line.
constexpr float BEAM_WIDTH_SQUARED = 0.01f;
constexpr float BEAM_TURN_RATE = 30.0f;
}  // namespace

// ---- 6: leaper eggs ----

void SwampQueenSystem::ChooseEggTargets(const std::vector<Talvek::TransformHandle>& locations, const Vector3& player,
                                        int count, std::vector<int32_t>& targets) {
    // Static so that the buffers keep their capacity from volley to volley, and so that the
    // comparison below can read distances without a capture. Two calls must therefore not overlap
    // in time.
    static std::vector<float> distances;
    static std::vector<int32_t> candidates;
    distances.clear();
    candidates.clear();
    for (std::size_t k = 0; k < locations.size(); ++k) {
        const float d = (locations[k].WorldPosition() - player).LengthSquared();
        // Locations too near the player get an entry as well: candidates holds location indices,
        // and they must index distances directly.
        distances.push_back(d);
        if (d > EGG_MIN_DISTANCE_SQUARED) {
            candidates.push_back(static_cast<int32_t>(k));
        }
    }
    // Only the nearest count are wanted: ordering those is enough (ties in no set order).
    const auto wanted = std::min(candidates.size(), static_cast<std::size_t>(std::max(count, 0)));
    std::partial_sort(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(wanted), candidates.end(),
                      [](int32_t a, int32_t b) { return distances[static_cast<std::size_t>(a)] < distances[static_cast<std::size_t>(b)]; });
    // Replaces the old targets, nearest first. With squared distances 4, 0.01 and 1 and a count of
    // 3, location 1 is out as too close and targets becomes 2, 0.
    targets.assign(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(wanted));
}

// The throw starts at the queen, or at the world's origin when she has no transform. A missing
// concept is logged and leaves the volley's count to the caller, which has already lowered it.
void SwampQueenSystem::summonEgg_(unsigned i, const Vector3& target) {
    const Vector3 from = transform_[i].Exists() ? transform_[i].WorldPosition() : Vector3();
    Swamp::Summon egg(World(), "LeaperEgg");
    if (!egg.Made()) {
        gaps_.Warn("LeaperEgg", "is no concept; the queen throws no eggs");
        return;
    }
    egg.Set(Talvek::ComponentTypeId::Transform, "Position", from)
        .Set(LeaperEggSystem::Id, "LaunchSource", from)
        .Set(LeaperEggSystem::Id, "LaunchDestination", target)
        .Create();
}

void SwampQueenSystem::enterEggs_(void*) {
    const unsigned i = first_();
    animState_ = 6;
    stateTimer_[i] = 0.0f;
    eggsLeft_[i] = Talvek::Math::Random(3, 4);
    // Starts the timer full, so the first update already throws; later eggs wait EGG_INTERVAL.
    stateTimer_[i] = EGG_INTERVAL;
    const Talvek::TransformHandle player = Swamp::PlayerTransform(World());
    ChooseEggTargets(eggLocations_[i], player.Exists() ? player.WorldPosition() : Vector3(), eggsLeft_[i], eggTargets_[i]);
    // Fewer qualifying locations than eggs: as many eggs as there are locations, none ends
    // the volley at its first update.
    eggsLeft_[i] = std::min(eggsLeft_[i], static_cast<int32_t>(eggTargets_[i].size()));
}

void SwampQueenSystem::updateEggs_(FiniteStateUpdateParameter p) {
    const unsigned i = first_();
    stateTimer_[i] += p.dt;
    // Catches a volley that enterEggs_ cut to zero; it must come before the lookup below, which
    // would index an empty list.
    if (eggsLeft_[i] <= 0) {
        stateMachine_[i].ChangeState(State::AttackDone);
    } else if (stateTimer_[i] >= EGG_INTERVAL) {
        stateTimer_[i] = 0.0f;
        const std::vector<int32_t>& targets = eggTargets_[i];
        // Counts from the end of the list: with 3 targets, eggsLeft_ of 3, 2 and 1 picks entries
        // 0, 1 and 2, so the nearest location is served first. The index stays in range because
        // enterEggs_ caps eggsLeft_ at the list's size.
        const int32_t target = targets[targets.size() - static_cast<std::size_t>(eggsLeft_[i])];
        eggsLeft_[i] -= 1;
        summonEgg_(i, eggLocations_[i][static_cast<std::size_t>(target)].WorldPosition());
        if (eggsLeft_[i] == 0) {
            stateMachine_[i].ChangeState(State::AttackDone);
        }
    }
    turnToPlayer_(p.dt, false);
}

// ---- 7: rock rain ----

void SwampQueenSystem::enterRockRain_(void*) {
    animState_ = 7;
    stateTimer_[first_()] = 0.0f;
}

void SwampQueenSystem::updateRockRain_(FiniteStateUpdateParameter p) {
    // The first ROCK_START seconds only play the opening pose. Rocks fall from then until
    // ROCK_END: 5 seconds with a rock every ROCK_INTERVAL at best, which comes to about 20.
    const unsigned i = first_();
    stateTimer_[i] += p.dt;
    if (stateTimer_[i] < ROCK_START) {
        return;
    }
    animState_ = 8;
    rockTimer_[i] += p.dt;
    const auto& locations = eggLocations_[i];
    if (rockTimer_[i] >= ROCK_INTERVAL) {
        rockTimer_[i] = 0.0f;
        // Without locations the rain drops nothing.
        if (!locations.empty()) {
            // The draw is used as an index unchecked, so it relies on Random leaving out its upper
            // bound; the surrounding test keeps the empty list away.
            const int k = Talvek::Math::Random(0, static_cast<int>(locations.size()));
            Vector3 at = locations[static_cast<std::size_t>(k)].WorldPosition();
            at.y = ROCK_HEIGHT;
            Swamp::Summon rock(World(), "RockRain");
            if (rock.Made()) {
                rock.Set(Talvek::ComponentTypeId::Transform, "Position", at).Set(RockRainSystem::Id, "Position", at).Create();
            } else {
                gaps_.Warn("RockRain", "is no concept; the rain drops no rocks");
            }
        }
    }
    if (stateTimer_[i] >= ROCK_END) {
        stateMachine_[i].ChangeState(State::AttackDone);
    }
}

// ---- 8: toxic moths ----

void SwampQueenSystem::enterMoths_(void*) {
    animState_ = 9;
    stateTimer_[first_()] = 0.0f;
}

void SwampQueenSystem::updateMoths_(FiniteStateUpdateParameter p) {
    const unsigned i = first_();
    turnToPlayer_(p.dt, false);
    stateTimer_[i] += p.dt;
    mothTimer_[i] += p.dt;
    if (mothTimer_[i] >= MOTH_INTERVAL) {
        mothTimer_[i] = 0.0f;
        const float z = Talvek::Math::Random(-0.1f, 0.1f);
        const float x = Talvek::Math::Random(-0.1f, 0.1f);
        const Vector3 from = transform_[i].Exists() ? transform_[i].WorldPosition() : Vector3();
        Swamp::Summon moth(World(), "ToxicMoth");
        if (moth.Made()) {
            moth.Set(Talvek::ComponentTypeId::Transform, "Position", from + Vector3(x, 0.0f, z)).Create();
        } else {
            gaps_.Warn("ToxicMoth", "is no concept; the queen releases no moths");
        }
    }
    if (stateTimer_[i] >= MOTH_END) {
        stateMachine_[i].ChangeState(State::AttackDone);
    }
}

// ---- 9: spikes ----

void SwampQueenSystem::enterSpikes_(void*) {
    animState_ = 10;
    stateTimer_[first_()] = 0.0f;
}

void SwampQueenSystem::updateSpikes_(FiniteStateUpdateParameter p) {
    const unsigned i = first_();
    stateTimer_[i] += p.dt;
    if (stateTimer_[i] >= SPIKE_START) {
        animState_ = 11;
        spikeTimer_[i] += p.dt;
        if (spikeTimer_[i] >= SPIKE_INTERVAL) {
            spikeTimer_[i] = 0.0f;
            // Read anew for each spike: the spikes come up where the player is at that moment, and
            // a moving player leaves them behind her.
            const Talvek::TransformHandle player = Swamp::PlayerTransform(World());
            Swamp::Summon spike(World(), "SwampQueenSpike");
            if (spike.Made() && player.Exists()) {
                spike.Set(Talvek::ComponentTypeId::Transform, "Position", player.WorldPosition()).Create();
            } else if (!spike.Made()) {
                gaps_.Warn("SwampQueenSpike", "is no concept; no spikes rise");
            }
        }
        // SwampQueenSpikeSystem sets this timer to its QUEEN_TIMER_ON_HIT when a spike reaches the
        // player. That value must not be less than SPIKE_END, or a hit would no longer end the
        // attack at once.
        if (stateTimer_[i] >= SPIKE_END) {
            stateMachine_[i].ChangeState(State::AttackDone);
        }
    }
    turnToPlayer_(p.dt, false);
}

// ---- 10 to 12: the water ball and its beam ----

void SwampQueenSystem::enterBallGrows_(void*) {
    const unsigned i = first_();
    if (waterBallRig_[i].Exists()) {
        // wire_ moved the rig to zero after noting its rest place; the ball grows at that rest
        // place.
        waterBallRig_[i].Position(waterBallRest_[i]);
    }
    animState_ = 12;
    if (waterBallClip_[i] != nullptr) {
        waterBallClip_[i]->NormalizedTime(0.0f);
    }
    stateTimer_[i] = 0.0f;
    play_(i, "Laugh03");
}

void SwampQueenSystem::updateBallGrows_(FiniteStateUpdateParameter p) {
    const unsigned i = first_();
    stateTimer_[i] += p.dt;
    // Share of the growth, 0 to 1. It drives the emitter's radius and the clip together: at 1.5 s
    // it is 0.5, so the inner radius is 0.25 and the outer 0.26.
    const float b = std::clamp(stateTimer_[i] / BALL_GROW_TIME, 0.0f, 1.0f);
    setBallEnabled_(i, true);
    Talvek::ParticleSystem* ball = waterBall_[i].Exists() ? waterBall_[i].GraphicsParticleSystem() : nullptr;
    auto* sphere = ball != nullptr ? dynamic_cast<Talvek::ParticleSphereEmitter*>(ball->Emitter()) : nullptr;
    if (sphere != nullptr) {
        sphere->InnerRadius(b * 0.3f + 0.1f);
        sphere->OuterRadius(sphere->InnerRadius() + 0.01f);
    }
    if (waterBallClip_[i] != nullptr) {
        waterBallClip_[i]->NormalizedTime(b);
    }
    if (b >= 1.0f) {
        stateMachine_[i].ChangeState(State::BallReady);
    }
    turnToPlayer_(p.dt, false);
}

void SwampQueenSystem::enterBallReady_(void*) {
    animState_ = 13;
    stateTimer_[first_()] = 0.0f;
}

void SwampQueenSystem::updateBallReady_(FiniteStateUpdateParameter p) {
    const unsigned i = first_();
    stateTimer_[i] += p.dt;
    // Opens the window for onWaterBallHit_, which ignores lightning while this is 0.
    ballStrikable_[i] = 1;
    // The listener only leaves a flag; the burst and the change of state happen here, in the
    // queen's own update.
    if (ballStruck_[i] != 0) {
        ballStrikable_[i] = 0;
        // Used up here, so the strike can't burst the next ball as well.
        ballStruck_[i] = 0;
        setBallEnabled_(i, false);
        auto* effects = static_cast<EffectSetSystem*>(World()->SystemByType(EffectSetSystem::Id));
        if (effects != nullptr && waterBallRig_[i].Exists()) {
            effects->EmitEffect3(waterBallRig_[i].WorldPosition());
        }
        play_(i, "Burst");
        stateMachine_[i].ChangeState(State::Sinking);
        return;
    }
    if (stateTimer_[i] >= BALL_WAIT_TIME) {
        ballStrikable_[i] = 0;
        stateMachine_[i].ChangeState(State::Beam);
        play_(i, "Laugh01");
        setBeamSound_(i, true);
    }
    turnToPlayer_(p.dt, false);
}

void SwampQueenSystem::enterBeam_(void*) {
    animState_ = 14;
    stateTimer_[first_()] = 0.0f;
}

bool SwampQueenSystem::beamHits_(unsigned i, Vector3& centre) const {
    const LaylaHandle player = Swamp::Player(World());
    if (!player.Exists() || !player.Record().transform.Exists() || !transform_[i].Exists()) {
        return false;
    }
    // She looks along the negated forward axis. Height is dropped, so the beam is judged in the
    // ground plane only.
    Vector3 f = -transform_[i].World().Forward();
    f.y = 0.0f;
    if (f.LengthSquared() <= 0.0f) {
        return false;
    }
    f.Normalize();
    const Vector3 p(f.z, 0.0f, -f.x);
    const Vector3 at = player.Record().transform.WorldPosition();
    Vector3 g = at - transform_[i].WorldPosition();
    g.y = 0.0f;
    // Signed distance from the beam's middle line, as p is a unit vector across it. Facing (0, 0,
    // 1) gives p = (1, 0, 0); a player at offset (0.05, 0, 3) has h = 0.05 and h * h = 0.0025, a
    // hit, while 0.2 gives 0.04, a miss. Rolling dodges the beam at any distance.
    const float h = g.Dot(p);
    // The line runs both ways: a player right behind her is on it too.
    if (h * h >= BEAM_WIDTH_SQUARED || player.State() == PlayerState::Roll) {
        return false;
    }
    centre = at + p * h;
    return true;
}

void SwampQueenSystem::updateBeam_(FiniteStateUpdateParameter p) {
    const unsigned i = first_();
    stateTimer_[i] += p.dt;
    if (stateTimer_[i] > BEAM_RISE) {
        animState_ = 15;
    }
    setBallEnabled_(i, false);
    setBeamEnabled_(i, true);
    Vector3 centre;
    if (beamHits_(i, centre)) {
        // beamHits_ has already decided the hit. Its centre lies within 0.1 units of the player,
        // well inside the radius of 5.
        Swamp::StrikePlayerSide(World(), ComponentEntity(i), centre, 5.0f, 20.0f);
        setBeamEnabled_(i, false);
        stateMachine_[i].ChangeState(State::AttackDone);
        setBeamSound_(i, false);
    }
    if (stateTimer_[i] >= BEAM_TIME) {
        setBeamEnabled_(i, false);
        stateMachine_[i].ChangeState(State::AttackDone);
    }
    // A fixed rate, unlike turnToPlayer_: over the full BEAM_TIME she sweeps at most 30 * 5 = 150
    // degrees.
    turnToPlayerAt_(p.dt, BEAM_TURN_RATE);
}

void SwampQueenSystem::onWaterBallHit_(void* object, void* event) {
    auto* self = static_cast<SwampQueenSystem*>(object);
    const auto* hit = static_cast<const CombatEventBase*>(event);
    const unsigned i = self->first_();
    // The ListEnd test has to stand before ballStrikable_ is indexed. Blows other than lightning,
    // and lightning outside the ready state, are ignored.
    if (hit == nullptr || i == ListEnd || hit->eventType != CombatEventType::Lightning || self->ballStrikable_[i] == 0) {
        return;
    }
    self->ballStruck_[i] = 1;
    self->setBeamSound_(i, false);
}

}  // namespace Quillmoor
