/*
 * Turns left clicks into a chain of staff swings and keeps the hit counter, mana bonus and combo
 * rating. Init must run first: it builds the tree from a static table and leaves current_ at the
 * root. Each frame Update settles a finished swing, lets HandleAttackInput pick and aim the next
 * one, then advances its clock and fires sounds and cone as their moments are crossed. EndFrame
 * has to follow Update every frame, since crossings are measured against the clock it saves.
 * Update drives only the counter text; the other two have their own update methods.
 */
#include "game/player/MeleeComboController.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>

#include "engine/animation/AnimTree.h"
#include "engine/foundation/math/Interpolation.h"
#include "engine/foundation/math/Math.h"
#include "engine/foundation/os/Keyboard.h"
#include "engine/foundation/os/Mouse.h"
#include "engine/world/World.h"
#include "game/combat/CombatEvent.h"
#include "game/combat/CombatSystem.h"
#include "game/combat/GroundPick.h"
#include "game/combat/ReflectorSystem.h"
#include "game/combat/WroggitSpitSystem.h"
#include "game/player/LaylaSystem.h"

using Talvek::Vector3;

namespace Quillmoor {

namespace {

constexpr unsigned KeyShift = 16, KeyCtrl = 17, KeySpace = 32, KeyE = 69;
constexpr unsigned LeftButton = 1;

// Size of each text at rest: PopScale settles to 1, so the counter ends at 0.002 on both axes
// after popping to 0.0024 with a peak of 1.2.
constexpr float CounterFactor = 0.002f;
constexpr float BonusFactor = 0.0012f;
constexpr float RatingFactor = 0.0015f;
constexpr float BonusPeak = 1.2f;
constexpr float PopShowTime = 2.5f;
constexpr float BonusCap = 25.0f;

// Getter callback for the animation tree: object must point at a uint32_t, as both members bound
// in Init do.
void readField(void* object, unsigned* out) { *out = *static_cast<uint32_t*>(object); }

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

Vector3 flat(Vector3 v) {
    v.y = 0.0f;
    return v;
}

// One row of the combo tree; times in thirtieths of a second.
struct SwingRow {
    const char* path;
    uint32_t type;
    float damage, angle, step;
    // In every row the sound comes first, then the hit, then inputOpens, then the end. Keep that
    // order: were input to open before the hit, a quick follow-up click could leave the swing
    // before its cone fired.
    int inputOpens, hitTime, duration, soundTime;
    // The family and index pair is unique to each row; HandleAttackInput relies on this to tell a
    // repeated swing from a new one.
    uint32_t soundVariant, family, index, glow;
};

// Parents come before their children, so each row links onto a node already built.
constexpr SwingRow SwingTable[] = {
    {"L", MeleeSwingType::Light, 10, 45, 0.2f, 12, 8, 27, 6, 0, 0, 0, 1},
    {"LL", MeleeSwingType::Light, 10, 45, 0.2f, 11, 7, 26, 5, 1, 0, 1, 1},
    {"LLL", MeleeSwingType::Light, 15, 45, 0.2f, 11, 7, 20, 2, 3, 0, 2, 1},
    {"LLLL", MeleeSwingType::Counter, 25, 160, 0.3f, 19, 9, 28, 6, 4, 0, 3, 1},
    {"LLH", MeleeSwingType::Flying, 35, 70, 0.3f, 24, 14, 37, 12, 1, 0, 4, 2},
    {"LH", MeleeSwingType::Heavy, 30, 45, 0.2f, 20, 16, 34, 14, 0, 0, 5, 2},
    {"LHL", MeleeSwingType::Light, 10, 35, 0.2f, 12, 8, 28, 6, 4, 0, 6, 1},
    {"LHLH", MeleeSwingType::Flying, 50, 90, 0.3f, 24, 14, 38, 13, 1, 0, 7, 2},
    {"H", MeleeSwingType::Heavy, 25, 45, 0.2f, 18, 8, 35, 6, 0, 1, 0, 2},
    {"HL", MeleeSwingType::Light, 10, 20, 0.2f, 11, 7, 26, 5, 1, 1, 2, 1},
    {"HLL", MeleeSwingType::Light, 10, 20, 0.2f, 11, 7, 26, 5, 3, 1, 3, 1},
    {"HLLH", MeleeSwingType::Flying, 55, 70, 0.3f, 23, 13, 38, 10, 1, 1, 4, 2},
    {"HH", MeleeSwingType::Heavy, 35, 60, 0.3f, 30, 14, 33, 11, 1, 1, 1, 2},
};

float thirtieths(int n) { return static_cast<float>(n) / 30.0f; }

// Takes the owning pointer by reference so that reset empties the parent's own link, leaving no
// node half linked.
void freeSubtree(std::unique_ptr<MeleeSwing>& swing) {
    if (swing == nullptr) {
        return;
    }
    freeSubtree(swing->nextLight);
    freeSubtree(swing->nextHeavy);
    swing.reset();
}

void setSize(Talvek::UIResizeHandle& size, float scale, float factor) {
    if (size.Exists()) {
        size.Size(Talvek::Vector2(scale * factor, scale * factor));
    }
}

void setText(Talvek::BitmapTextHandle& text, const std::string& value) {
    if (text.Exists()) {
        text.Text(Talvek::FixedString(value));
    }
}

void setOpacity(Talvek::BitmapTextHandle& text, float opacity) {
    if (text.Exists()) {
        text.Opacity(opacity);
    }
}

}  // namespace

void MeleeComboController::Init(Talvek::AnimTree* tree, CombatSystem* combat, Talvek::World* world, unsigned playerId) {
    combatSystem_ = combat;
    tree_ = tree;
    player_ = world != nullptr ? Talvek::EntityHandle(world, playerId) : Talvek::EntityHandle();
    if (tree != nullptr) {
        // The tree is handed addresses of members, so this controller must stay where it is for as
        // long as the getters can be called. Light and heavy share one index; the family tells
        // which branch it belongs to.
        tree->BindGetter("Light Transition", &animationIndex_, &readField);
        tree->BindGetter("Heavy Transition", &animationIndex_, &readField);
        tree->BindGetter("Attack Transition", &animationFamily_, &readField);
    }
    buildTree_();
    heavy_ = false;
    // Without a world the swing tree still exists, but player_ is empty, so playerHandle_ fails
    // and Update does nothing.
    if (world == nullptr) {
        return;
    }
    struct Display {
        const char* name;
        Talvek::BitmapTextHandle& text;
        Talvek::UIResizeHandle& size;
    };
    const Display displays[] = {{"UIComboCounter", counterText_, counterSize_},
                                {"UIBonusMana", bonusText_, bonusSize_},
                                {"UIEncouragement", ratingText_, ratingSize_}};
    // The rows hold references, so assigning through a const Display still writes the members.
    // Both handles are emptied first, so a repeated Init never keeps a text from an earlier world.
    for (const Display& display : displays) {
        Talvek::EntityHandle entity;
        world->EntityByName(entity, display.name);
        display.text = Talvek::BitmapTextHandle();
        display.size = Talvek::UIResizeHandle();
        if (entity.Exists() && world->IsLive(entity.Handle())) {
            display.text = entity.Get<Talvek::BitmapTextHandle>();
            display.size = entity.Get<Talvek::UIResizeHandle>();
        }
    }
}

void MeleeComboController::buildTree_() {
    // Makes a second build possible: the old nodes go and current_ is null until the new root is
    // in place.
    FreeSwings();
    root_ = std::make_unique<MeleeSwing>();
    for (const SwingRow& row : SwingTable) {
        MeleeSwing* parent = root_.get();
        const std::string path(row.path);
        // Walks all letters but the last, which names the link to fill. "LHL" goes root, L, LH and
        // then becomes the nextLight of LH; "H" walks nothing and hangs on the root.
        for (size_t c = 0; c + 1 < path.size(); ++c) {
            parent = path[c] == 'L' ? parent->nextLight.get() : parent->nextHeavy.get();
        }
        auto swing = std::make_unique<MeleeSwing>();
        swing->type = row.type;
        swing->animationIndex = row.index;
        swing->animationFamily = row.family;
        swing->soundVariant = row.soundVariant;
        swing->range = 0.67f;
        swing->angle = row.angle;
        swing->step = row.step;
        swing->inputOpens = thirtieths(row.inputOpens);
        swing->hitTime = thirtieths(row.hitTime);
        swing->duration = thirtieths(row.duration);
        swing->soundTime = thirtieths(row.soundTime);
        swing->damage = row.damage;
        swing->staffGlow = row.glow;
        (path.back() == 'L' ? parent->nextLight : parent->nextHeavy) = std::move(swing);
    }
    current_ = root_.get();
}

void MeleeComboController::FreeSwings() {
    freeSubtree(root_);
    // The nodes are gone, so a kept pointer would dangle. root_ and current_ are null together or
    // set together, which lets Update test root_ alone.
    current_ = nullptr;
}

// An empty path gives the root, and a letter other than L or H gives null. The path itself must
// not be null.
MeleeSwing* MeleeComboController::Find(const char* path) const {
    MeleeSwing* swing = root_.get();
    for (const char* c = path; swing != nullptr && *c != '\0'; ++c) {
        swing = *c == 'L' ? swing->nextLight.get() : *c == 'H' ? swing->nextHeavy.get() : nullptr;
    }
    return swing;
}

void MeleeComboController::ReturnToRoot() {
    if (current_ == nullptr) {
        return;
    }
    if (current_ != root_.get()) {
        current_->elapsed = 0.0f;
        current_->previousElapsed = 0.0f;
    }
    current_ = root_.get();
}

// Guards every use of the player's record. The checks run in order, each making the next one
// possible: the handle exists, its entity lives, it has a Combat component, and the record behind
// it is present. Use layla only when this returns true.
bool MeleeComboController::playerHandle_(LaylaHandle& layla) const {
    if (!player_.Exists() || !player_.GetWorld()->IsLive(player_.Handle()) ||
        !player_.ComponentExists(ComponentTypeId::Combat)) {
        return false;
    }
    layla = player_.Get<LaylaHandle>();
    return layla.Exists() && layla.System()->HasRecord(*layla.Component());
}

void MeleeComboController::Update(float dt) {
    LaylaHandle layla;
    if (root_ == nullptr || !playerHandle_(layla)) {
        return;
    }
    // Runs before the input is read, so a click in the frame after the end starts from the root.
    // For "L", input opens at 0.4 s and the swing ends at 0.9 s: a click at 0.3 s is dropped, one
    // at 0.5 s gives "LL", one at 1.0 s gives "L" again.
    if (current_ == root_.get() || current_->elapsed >= current_->duration) {
        current_ = root_.get();   // the finished swing keeps its elapsed until it starts again
    }
    // Frozen attacks or a roll stop only the reading of input; the counter and a swing already
    // playing go on.
    if (layla.Record().attacksFrozen == 0 && layla.State() != PlayerState::Roll) {
        heavy_ = Talvek::KeyboardBase::IsPressed(KeyCtrl) || Talvek::KeyboardBase::IsPressed(KeyShift) ||
                 Talvek::KeyboardBase::IsPressed(KeyE);
        HandleAttackInput();
    }
    if (counterTime_ > 0.0f) {
        // The time may go below zero here; the display clamps the opacity to 0 before EndCombo
        // clears the text.
        counterTime_ -= dt;
        UpdateCounterDisplay(dt);
        if (counterTime_ <= 0.0f) {
            EndCombo();
        }
    }
    if (current_ == root_.get()) {
        return;
    }
    MeleeSwing& swing = *current_;
    // A swing started by this frame's click already receives this frame's dt.
    swing.elapsed += dt;
    // A moment is crossed in the frame whose elapsed reaches it: a frame that ends exactly on
    // it counts, the next one (which starts there) does not, or the swing would land twice.
    swing.hitNow = crossed_(swing.hitTime);
    if (crossed_(swing.soundTime)) {
        playSounds_();
    }
    if (swing.hitNow) {
        fire_();
    }
}

bool MeleeComboController::crossed_(float moment) const {
    // With a hit at 0.267 s, a frame from 0.250 to 0.267 counts and the next, from 0.267, does
    // not. previousElapsed moves only in EndFrame; without that call it would stay at 0 and the
    // hit would repeat every frame.
    return current_->previousElapsed < moment && moment <= current_->elapsed;   // every moment is after 0
}

void MeleeComboController::playSounds_() {
    Talvek::SoundEmitterHandle sound = player_.Get<Talvek::SoundEmitterHandle>();
    if (!sound.Exists()) {
        return;
    }
    const MeleeSwing& swing = *current_;
    // A Counter swing mixes both kinds: "LLLL" plays "SwingLight4" for the staff but a
    // "HeavyAttack" sound on top, since the second choice tests for Light alone.
    const bool light = swing.type == MeleeSwingType::Light || swing.type == MeleeSwingType::Counter;
    sound.Play(std::string(light ? "SwingLight" : "SwingHeavy") + std::to_string(swing.soundVariant), -1.0f);
    if (swing.type == MeleeSwingType::Light) {
        sound.Play("LightAttack" + std::to_string(Talvek::Math::Random(0, 8)), -1.0f);
    } else {
        sound.Play("HeavyAttack" + std::to_string(Talvek::Math::Random(0, 2)), -1.0f);
    }
}

void MeleeComboController::fire_() {
    Talvek::World& world = *player_.GetWorld();
    // One cone is built per hit and shared by the combat system and both reflector systems, so all
    // three work from the same shape. Either reflector system may be absent from the world.
    ConicAttackEvent cone;
    cone.InitFromPlayerSwing(world, player_.Handle());
    if (combatSystem_ != nullptr) {
        cone.Fire(*combatSystem_);
    }
    if (auto* reflectors = static_cast<ReflectorSystem*>(world.SystemByType(ReflectorSystem::Id))) {
        reflectors->ReflectProjectiles(cone);
    }
    if (auto* spits = static_cast<WroggitSpitReflectorSystem*>(world.SystemByType(WroggitSpitReflectorSystem::Id))) {
        spits->ReflectSpits(cone);
    }
}

void MeleeComboController::HandleAttackInput() {
    LaylaHandle layla;
    if (root_ == nullptr || !playerHandle_(layla)) {
        return;
    }
    // Space wins over a click in the same frame. The abandoned swing keeps its clock, which
    // StartSwing zeroes when it is next used.
    if (Talvek::KeyboardBase::IsTriggered(KeySpace)) {
        current_ = root_.get();
        return;
    }
    // A click before the swing takes input is dropped, not kept for later.
    if (!(current_ == root_.get() || current_->elapsed >= current_->inputOpens) ||
        !Talvek::MouseBase::IsTriggered(LeftButton)) {
        return;
    }
    PlayerRecord& r = layla.Record();
    const Vector3 at = r.transform.Exists() ? r.transform.WorldPosition() : Vector3::Zero;
    const std::vector<LungeCandidate> candidates = Candidates(at);

    // The aim: where the mouse's ray meets the level of her feet. A ray that never meets it
    // aims nowhere: no candidate lies in its cone and the near-mouse rule does not apply.
    const float none = std::numeric_limits<float>::quiet_NaN();
    // NaN marks a miss: the point counts as an aim only if PickGroundPoint has written over it.
    Vector3 aimPoint(none, none, none);
    PickGroundPoint(aimPoint, Talvek::MouseBase::GetMouseNormalizedPosition(), at.y);
    Vector3 aimDirection = Vector3::Zero;
    float aimDistance = std::numeric_limits<float>::infinity();
    if (!std::isnan(aimPoint.x)) {
        const Vector3 toAim = aimPoint - at;
        aimDistance = toAim.Length();
        // With the mouse exactly on her position the direction stays zero, so no candidate lies in
        // the cone, but the distance of 0 still allows the near-mouse rule.
        if (aimDistance > 0.0f) {
            aimDirection = toAim / aimDistance;
        }
    }

    // Three outcomes. After "LL" either click continues. After "LLL" only light does, so a heavy
    // click is dropped and the swing plays on. After a leaf such as "LLLL" neither does, and the
    // click begins a new chain at "L" or "H".
    MeleeSwing* next = heavy_ ? current_->nextHeavy.get() : current_->nextLight.get();
    if (next != nullptr) {
        current_ = next;
        // Must be compared before StartSwing overwrites the pair. The pair outlives a return to
        // the root, so "L", a pause and "L" again would otherwise show no change to the tree.
        // Restarting from a leaf needs no replay, as no leaf shares its pair with "L" or "H".
        if (animationIndex_ == next->animationIndex && animationFamily_ == next->animationFamily && tree_ != nullptr) {
            tree_->ReplayAnimation(true);   // the same swing again restarts its clip
        }
    } else if ((heavy_ ? current_->nextLight : current_->nextHeavy) != nullptr) {
        return;   // the other kind of click would continue: this one is dropped
    } else {
        current_ = heavy_ ? root_->nextHeavy.get() : root_->nextLight.get();   // the chain starts over
    }
    layla.GlowStaff(static_cast<int>(current_->staffGlow));
    StartSwing();
    ChooseLunge(candidates, aimDirection, aimDistance);
}

std::vector<LungeCandidate> MeleeComboController::Candidates(const Vector3& at) const {
    std::vector<LungeCandidate> candidates;
    // With no combat system the list is empty, and the click still swings, facing the mouse.
    if (combatSystem_ == nullptr) {
        return candidates;
    }
    CombatSystem& s = *combatSystem_;
    for (Talvek::EntitySystem::ComponentIterator it = s.ActiveComponentIterator(); it.Valid(); ++it) {
        CombatHandle combat = s.Handle(*it);
        if (combat.Faction() != CombatFaction::ENEMY || combat.Health() <= 0.0f || combat.IsLungeTarget() == 0) {
            continue;
        }
        const Vector3 p = s.WorldPosition(*it);
        const float d = (p - at).Length();
        // Measured in three dimensions to the target's centre. A radius of 0.5 and an offset of
        // 0.25 give a reach of 0.75 and admit targets up to 1.5 away.
        if (d > combat.Radius() + 0.75f + combat.LungeOffset()) {
            continue;
        }
        LungeCandidate candidate;
        candidate.distance = d;
        candidate.reach = combat.Radius() + combat.LungeOffset();
        candidate.entity = s.ComponentEntity(*it);
        candidate.transform = candidate.entity.Get<Talvek::TransformHandle>();
        candidates.push_back(candidate);
    }
    // ChooseLunge takes the first match as the nearest, so it depends on this order. The stable
    // sort keeps equally distant targets in iteration order.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const LungeCandidate& a, const LungeCandidate& b) { return a.distance < b.distance; });
    return candidates;
}

// Both clock values must be zeroed: a finished swing keeps its old ones, and with previousElapsed
// still at the end no moment would be crossed again, leaving the swing silent and without a hit.
void MeleeComboController::StartSwing() {
    if (current_ == nullptr) {
        return;
    }
    animationIndex_ = current_->animationIndex;
    animationFamily_ = current_->animationFamily;
    rootIdleTime_ = 0.0f;
    if (current_ != root_.get()) {
        current_->elapsed = 0.0f;
        current_->previousElapsed = 0.0f;
    }
}

void MeleeComboController::ChooseLunge(const std::vector<LungeCandidate>& candidates, const Vector3& aimDirection,
                                       float aimDistance) {
    LaylaHandle layla;
    if (current_ == nullptr || !playerHandle_(layla)) {
        return;
    }
    PlayerRecord& r = layla.Record();
    const Vector3 at = r.transform.Exists() ? r.transform.WorldPosition() : Vector3::Zero;
    const float step = current_->step;
    // A target straight above or below her has no horizontal direction to turn to: it is
    // left out rather than normalised into NaN.
    const LungeCandidate* nearest = nullptr;
    Vector3 nearestDirection;
    float nearestFlat = 0.0f;
    for (const LungeCandidate& candidate : candidates) {
        const Vector3 offset = flat(CombatSystem::WorldPositionOf(candidate.entity) - at);
        const float length = offset.Length();
        if (!(length > 0.0f)) {
            continue;
        }
        const Vector3 direction = offset / length;
        // Remembered as the fallback only; the loop goes on, since a farther candidate in the aim
        // cone takes precedence.
        if (nearest == nullptr) {
            nearest = &candidate;
            nearestDirection = direction;
            nearestFlat = length;
        }
        // A dot product above 0.7 means within about 45 degrees to either side of the aim.
        if (direction.Dot(aimDirection) > 0.7f) {
            lungeDistance_ = candidate.distance;
            // She lunges only when the swing's own step would not bring the target within reach:
            // with a reach of 0.75 and a step of 0.2, from beyond 0.95.
            lunge_ = candidate.distance > candidate.reach + step;
            layla.FaceDirection(direction);
            return;
        }
    }
    lunge_ = false;
    // Turns her without a lunge. Given the limit in Candidates, the distance test rejects only
    // small targets: with a step of 0.2, those with a reach under 0.55.
    if (nearest != nullptr && aimDistance < 0.8f && nearest->distance <= 2.0f * nearest->reach + step) {
        lungeDistance_ = nearestFlat;
        layla.FaceDirection(nearestDirection);
        return;
    }
    layla.FaceMouse();
}

// Prints hitCount_ as it stands, so the new count has to be set before this call.
void MeleeComboController::ShowHitCount() {
    counterTime_ = counterDuration_;
    counterScaleTime_ = 0.0f;
    counterPeak_ = 1.2f;
    setText(counterText_, "^h" + std::to_string(hitCount_) + " HIT");
    counterOpacity_ = 1.0f;
    setOpacity(counterText_, counterOpacity_);
}

void MeleeComboController::AwardMana() {
    manaHits_ += 1;
    if (manaHits_ % 10 != 0) {
        return;
    }
    // A stream prints the float 5 as "5", where std::to_string would give "5.000000".
    std::ostringstream text;
    text << "^m+" << bonus_ << " MANA";
    setText(bonusText_, text.str());
    setOpacity(bonusText_, 1.0f);
    bonusTime_ = PopShowTime;
    LaylaHandle layla;
    if (playerHandle_(layla)) {
        layla.Mana(std::fmin(layla.Mana() + bonus_, layla.MaxMana()));
    }
    // Each bonus is the sum of the last two: 5 + 5 = 10, 10 + 5 = 15, 15 + 10 = 25, and the next,
    // 40, is cut to the cap. It advances after the payment and even if no player could be paid.
    const float next = std::fmin(bonus_ + previousBonus_, BonusCap);
    previousBonus_ = bonus_;
    bonus_ = next;
    // Makes the counter pop higher for this hit. ShowHitCount sets the peak back to 1.2, so
    // calling it after this one for the same hit would lose the effect.
    counterPeak_ = 1.5f;
    bonusScaleTime_ = 0.0f;
}

void MeleeComboController::EndCombo() {
    if (hitCount_ >= 10) {
        setOpacity(ratingText_, 1.0f);
        ratingTime_ = PopShowTime;
        ratingScaleTime_ = 0.0f;
        struct Rating {
            unsigned from;
            const char* text;
            float peak;
        };
        // "above 9000" is 9001 and more.
        constexpr Rating ratings[] = {{9001, "^yIT'S OVER 9000!", 9.0f},
                                      {50, "^tMARVELOUS!", 2.0f},
                                      {35, "^eFANTASTIC!", 1.7f},
                                      {20, "^uGREAT!", 1.5f},
                                      {10, "^qGOOD!", 1.2f}};
        // Highest threshold first, so the first match is the best: 37 hits pass over 9001 and 50
        // and stop at 35, with a peak of 1.7.
        for (const Rating& rating : ratings) {
            if (hitCount_ >= rating.from) {
                setText(ratingText_, rating.text);
                ratingPeak_ = rating.peak;
                break;
            }
        }
    }
    counterTime_ = 0.0f;
    // Zeroing the count also means that a second call without new hits shows no rating.
    hitCount_ = 0;
    manaHits_ = 0;
    counterOpacity_ = 0.0f;
    bonus_ = previousBonus_ = baseBonus_;
    setText(counterText_, "");
    setOpacity(counterText_, 0.0f);
}

float MeleeComboController::PopScale(float t, float peak) {
    if (t < 0.01f) {
        return 1.0f + (peak - 1.0f) * Talvek::Interpolation::EaseSquareIn(t / 0.01f);
    }
    return peak + (1.0f - peak) * Talvek::Interpolation::EaseSquareOut(clamp01((t - 0.01f) / 0.49f));
}

void MeleeComboController::UpdateCounterDisplay(float dt) {
    if (counterTime_ <= 3.0f) {
        // The divisor is 2 with the five-second duration: 3 s left gives 1.5, clamped to 1, and 1
        // s left gives 0.5, so the text visibly fades from two seconds on. A duration of 3 would
        // divide by zero.
        counterOpacity_ = clamp01(counterTime_ / (counterDuration_ - 3.0f));
        setOpacity(counterText_, counterOpacity_);
    }
    counterScaleTime_ += dt;
    setSize(counterSize_, PopScale(counterScaleTime_, counterPeak_), CounterFactor);
}

void MeleeComboController::UpdateBonusManaDisplay(float dt) {
    if (bonusTime_ <= 0.0f) {
        return;
    }
    bonusTime_ -= dt;
    // Full opacity until half a second is left, then a linear fade; 0.25 s left gives 0.5.
    setOpacity(bonusText_, clamp01(2.0f * bonusTime_));
    bonusScaleTime_ += dt;
    setSize(bonusSize_, PopScale(bonusScaleTime_, BonusPeak), BonusFactor);
    // Reached once per pop-up, in the frame its time runs out; later calls return at the top until
    // AwardMana sets the time again.
    if (bonusTime_ <= 0.0f) {
        setText(bonusText_, "");
    }
}

void MeleeComboController::UpdateEncouragementDisplay(float dt) {
    if (ratingTime_ <= 0.0f) {
        return;
    }
    ratingTime_ -= dt;
    setOpacity(ratingText_, clamp01(2.0f * ratingTime_));
    ratingScaleTime_ += dt;
    // Unlike the bonus, the peak varies with the rating EndCombo chose, so a better combo pops
    // larger.
    setSize(ratingSize_, PopScale(ratingScaleTime_, ratingPeak_), RatingFactor);
    if (ratingTime_ <= 0.0f) {
        setText(ratingText_, "");
    }
}

}  // namespace Quillmoor
