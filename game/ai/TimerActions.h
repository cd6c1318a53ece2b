// The waiting leaves of a behaviour tree: each returns 2 while it waits and 1 once the wait
// is over. "A_AutoTimer" and "A_RandomAutoTimer" count a fixed or a drawn time of frames
// from the moment their branch is entered afresh (the tree's tick rule); "A_PersistantTimer"
// succeeds at most once per period of real time, visited or not in between;
// "A_OnHitTimer" waits out the stun the combat system keeps for a hit enemy.
// Update thread only, inside the behaviour-tree update.
#pragma once

#include <cstdint>

#include "game/ai/ActionNode.h"

namespace Quillmoor {

// The shared run of the two auto timers: X supplies the countdown of a fresh entry.
template <class X>
class CountdownAction : public EntityActionNode<X> {
public:
    using EntityActionNode<X>::EntityActionNode;
    // A fresh entry loads the countdown and returns 2; later runs count dt off it and give 1
    // once it has run out.
    int Execute(float dt) override;

    int32_t lastTick_ = -1;
    float remaining_ = 0.0f;
};

class AutoTimerAction : public CountdownAction<AutoTimerAction> {
public:
    static constexpr int Id = 36;
    AutoTimerAction() : CountdownAction(Id) {}
    static void DeclareProperties();
    float Countdown() const { return time_; }

    float time_ = 0.0f;
};

class RandomAutoTimerAction : public CountdownAction<RandomAutoTimerAction> {
public:
    static constexpr int Id = 38;
    RandomAutoTimerAction() : CountdownAction(Id) {}
    static void DeclareProperties();
    // Drawn anew at every entry, between "TimeMin" and "TimeMax" (both ends can come).
    float Countdown() const;

    float timeMin_ = 0.0f;
    float timeMax_ = 1.0f;
};

class PersistantTimerAction : public EntityActionNode<PersistantTimerAction> {
public:
    static constexpr int Id = 37;
    using Counter = uint64_t (*)();

    PersistantTimerAction() : EntityActionNode(Id) {}
    static void DeclareProperties();
    // 1 on the first run when "InitialSuccess" is still set, afterwards on the first run more
    // than "Duration" real seconds after the latest success; otherwise 2.
    int Execute(float dt) override;

    // The counter the timers read and its ticks per second; null restores the system clock.
    static void CounterSource(Counter counter, uint64_t frequency);

    float duration_ = 0.0f;
    bool initialSuccess_ = true;   // spent at the first success
    uint64_t start_ = 0;           // 0: not started

private:
    static Counter counter_;
    static uint64_t frequency_;
};

class OnHitTimerAction : public EnemyNode<OnHitTimerAction> {
public:
    static constexpr int Id = 39;
    OnHitTimerAction() : EnemyNode(Id) {}
    static void DeclareProperties() {}
    // 1 when a reaction is pending or the stun is over; otherwise counts the stun down, 2.
    // 3 without a Combat component.
    int Execute(float dt) override;
};

}  // namespace Quillmoor
