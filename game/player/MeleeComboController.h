// The player's staff combo: a fixed tree of swings that left clicks (light) and left clicks
// with Ctrl, Shift or E held (heavy) walk, each swing firing its cone at its hit time; the hit
// counter, the mana bonus of every tenth hit and the rating of a long combo, with their three
// pop-up texts ("UIComboCounter", "UIBonusMana", "UIEncouragement").
// One controller per player component, inside its PlayerRecord; the controller owns its swing
// tree. Threads: the update thread only (the player update, the late update and the combat
// events' hit step).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/foundation/math/Vector3.h"
#include "engine/graphics/ui/BitmapTextSystem.h"
#include "engine/graphics/ui/UIResizeSystem.h"
#include "engine/world/EntityHandle.h"
#include "engine/world/TransformSystem.h"

namespace Talvek {
class AnimTree;
class World;
}  // namespace Talvek

namespace Quillmoor {

class CombatSystem;
class LaylaHandle;

// The kind of a swing; the root of the tree is never swung.
namespace MeleeSwingType {
enum : uint32_t {
    Light = 0,
    Heavy = 1,
    Counter = 2,
    Flying = 3,
    Root = 4,
};
}  // namespace MeleeSwingType

// One node of the combo tree. Times are seconds of the swing's own clock (elapsed).
struct MeleeSwing {
    uint32_t type = MeleeSwingType::Root;
    uint32_t animationIndex = 0;    // "Light Transition" / "Heavy Transition" while it plays
    uint32_t animationFamily = 0;   // "Attack Transition": 0 light branch, 1 heavy branch
    uint32_t soundVariant = 0;
    float range = 0.67f;            // the cone's reach beyond the target's radius
    float angle = 45.0f;            // full opening of the cone, degrees
    float step = 0.2f;              // distance walked in the wind-up when not lunging
    float elapsed = 0.0f;
    float inputOpens = 0.0f;        // from here on the next click is taken
    float hitTime = 0.0f;           // the cone fires here; the wind-up lasts until then
    float duration = 0.0f;          // back at the root from here
    float damage = 0.0f;
    float previousElapsed = 0.0f;   // elapsed at the end of the previous frame
    float soundTime = 0.0f;
    uint32_t staffGlow = 0;         // 1 light, 2 heavy
    bool hitNow = false;            // elapsed crossed the hit time in this frame
    std::unique_ptr<MeleeSwing> nextLight;
    std::unique_ptr<MeleeSwing> nextHeavy;
};

// A combatant a click may lunge at.
struct LungeCandidate {
    float distance = 0.0f;   // from the player to the target's position
    float reach = 0.0f;      // the target's "Radius" plus its "LungeOffset"
    Talvek::TransformHandle transform;
    Talvek::EntityHandle entity;
};

class MeleeComboController {
public:
    MeleeComboController() = default;
    MeleeComboController(const MeleeComboController&) = delete;
    MeleeComboController& operator=(const MeleeComboController&) = delete;

    // Keeps the combat system, world and player, registers the getters "Light Transition",
    // "Heavy Transition" and "Attack Transition" on the tree (none without one), builds the
    // swing tree at its root and finds the three pop-up texts (a missing one stays empty and
    // is skipped). A null combat system fires nothing.
    void Init(Talvek::AnimTree* tree, CombatSystem* combat, Talvek::World* world, unsigned playerId);
    // One frame of the combo: back to the root at a swing's end, the click, the counter's
    // life, the swing's clock, its sounds and its cone. Nothing for a player entity that has
    // lost its player or Combat component.
    void Update(float dt);
    // The bonus pop-up's fade and pop, then the rating's (each only while it shows).
    void UpdateBonusManaDisplay(float dt);
    void UpdateEncouragementDisplay(float dt);
    // The combo is over: its rating from 10 hits on, then the counter, hits and bonus reset.
    void EndCombo();
    // Frees the whole tree (each node's light subtree, then its heavy one, then the node);
    // root and current become null.
    void FreeSwings();

    // The counter shows the hit count ("^h7 HIT") and starts its five-second life again.
    void ShowHitCount();
    void HitCount(unsigned count) { hitCount_ = count; }
    // One mana-giving hit; every tenth pays the bonus (5, 10, 15, then 25) up to "Mana".
    void AwardMana();

    // The swing playing now; the root when none plays (null before Init and after FreeSwings).
    MeleeSwing* Current() const { return current_; }
    // Puts the combo on a swing of its tree as it stands (null is refused).
    void Current(MeleeSwing* swing) {
        if (swing != nullptr) {
            current_ = swing;
        }
    }
    MeleeSwing* Root() const { return root_.get(); }
    bool Swinging() const { return current_ != nullptr && current_ != root_.get(); }
    // Back at the root at once (a roll or a hurt): the playing swing's clock is zeroed.
    void ReturnToRoot();
    // The values the anim-tree getters read (scripted animations set them directly).
    uint32_t AnimationIndex() const { return animationIndex_; }
    uint32_t AnimationFamily() const { return animationFamily_; }
    void Animation(uint32_t family, uint32_t index) {
        animationFamily_ = family;
        animationIndex_ = index;
    }
    // Time the melee state has spent with the combo at its root since a swing started.
    float RootIdleTime() const { return rootIdleTime_; }
    void RootIdleTime(float seconds) { rootIdleTime_ = seconds; }
    bool Lunge() const { return lunge_; }
    float LungeDistance() const { return lungeDistance_; }
    // The swing's previous elapsed catches up with its elapsed (the player's late update).
    void EndFrame() {
        if (current_ != nullptr) {
            current_->previousElapsed = current_->elapsed;
        }
    }

    unsigned HitCount() const { return hitCount_; }
    unsigned ManaHits() const { return manaHits_; }
    float CounterTime() const { return counterTime_; }
    float Bonus() const { return bonus_; }
    float RatingTime() const { return ratingTime_; }
    float RatingPeak() const { return ratingPeak_; }
    float BonusTime() const { return bonusTime_; }
    float CounterDuration() const { return counterDuration_; }

    // The scale of a pop at time t since it started, rising to peak in 0.01 s and settling
    // back to 1 over the next 0.49 s.
    static float PopScale(float t, float peak);
    // The walk of a click over the tree from the root ("L", "H" steps), for checks and tools:
    // the swing it reaches or null.
    MeleeSwing* Find(const char* path) const;

    // The click of this frame (run by Update): Space returns to the root; a left click, once
    // the swing takes input, starts the next swing (or drops the click, or starts over) with
    // its staff glow, then chooses its lunge.
    void HandleAttackInput();
    // The current swing starts: the getters take its animation, its clock is zeroed.
    void StartSwing();
    // Faces (and lunges at) the nearest candidate within 0.7 of the aim direction; else, with
    // the mouse within 0.8 of her, the nearest candidate close enough; else the mouse's point.
    // A candidate with no horizontal offset from her is left out.
    void ChooseLunge(const std::vector<LungeCandidate>& candidates, const Talvek::Vector3& aimDirection,
                     float aimDistance);
    // The counter's fade over its last three seconds and its pop (run by Update).
    void UpdateCounterDisplay(float dt);
    // The enemies a click may lunge at from the point, nearest first.
    std::vector<LungeCandidate> Candidates(const Talvek::Vector3& at) const;

private:
    // Whether the swing's clock passed the moment in this frame.
    bool crossed_(float moment) const;
    void playSounds_();
    void fire_();
    bool playerHandle_(LaylaHandle& layla) const;
    void buildTree_();

    std::unique_ptr<MeleeSwing> root_;
    MeleeSwing* current_ = nullptr;
    uint32_t animationIndex_ = 0;
    uint32_t animationFamily_ = 0;
    unsigned manaHits_ = 0;
    unsigned hitCount_ = 0;
    float counterTime_ = 0.0f;
    float bonusTime_ = 0.0f;
    float bonusScaleTime_ = 0.0f;
    float ratingTime_ = 0.0f;
    float ratingScaleTime_ = 0.0f;
    float ratingPeak_ = 0.0f;
    float counterScaleTime_ = 0.0f;
    float counterPeak_ = 0.0f;
    float counterDuration_ = 5.0f;
    float rootIdleTime_ = 0.0f;
    float lungeDistance_ = 0.0f;
    float counterOpacity_ = 0.0f;
    float baseBonus_ = 5.0f;
    float bonus_ = 5.0f;
    float previousBonus_ = 5.0f;
    Talvek::BitmapTextHandle ratingText_;
    Talvek::UIResizeHandle ratingSize_;
    Talvek::BitmapTextHandle counterText_;
    Talvek::UIResizeHandle counterSize_;
    Talvek::BitmapTextHandle bonusText_;
    Talvek::UIResizeHandle bonusSize_;
    Talvek::EntityHandle player_;
    CombatSystem* combatSystem_ = nullptr;
    Talvek::AnimTree* tree_ = nullptr;
    bool heavy_ = false;
    bool lunge_ = false;
};

}  // namespace Quillmoor
