/*
 * Steps a timer frame by frame and records the frames on which its trigger list signals Echo. A
 * timer begins by itself or on a signal sent straight to its system, and a firing is noticed by
 * the recorder's log growing during a frame. The second test drops the list and reads the elapsed
 * time instead.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/triggers/TimeTriggerSystem.h"
#include "game/triggers/TriggerListSystem.h"
#include "tests/game/level/SignalRecorder.h"
#include "tests/game/physics/EntityFixture.h"

namespace Quillmoor {
namespace {

using Talvek::EntityHandle;
using Testing::Record;
using Testing::SignalRecorder;

class TimeTriggerSystemTest : public Testing::EntityFixture {
protected:
    SignalRecorder recorder_;
};

// The frames (1-based) on which the timer's list fires, signals sent before the given frames.
TEST_F(TimeTriggerSystemTest, FiresOnTimeOnceOrRepeatedlyFromItsStartOrTheSignal) {
    const struct {
        const char* name;
        float time;
        bool repeat;
        bool start;
        float dt;
        int frames;
        std::vector<int> signals;
        std::vector<int> firings;
    } cases[] = {
        {"repeat, overshoot dropped", 0.25f, true, true, 0.1f, 10, {}, {3, 6, 9}},
        {"once", 2.0f, false, true, 0.5f, 10, {}, {4}},
        {"waits for the signal; later signals do nothing", 0.5f, false, false, 0.25f, 10, {3, 6}, {4}},
        {"a second signal does not restart it", 1.0f, false, false, 0.25f, 8, {1, 3}, {4}},
        {"a frame longer than the time fires once a frame", 0.1f, true, true, 1.0f, 3, {}, {1, 2, 3}},
        {"no time never fires", 0.0f, true, true, 0.1f, 5, {1}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh world for each case, so no earlier timer still signals an Echo.
        resetWorld();
        SignalRecorder::log().clear();
        make("Echo", {Record(ComponentTypeId::Test)});
        const EntityHandle timer = make(
            "Timer", {Record(TimeTriggerSystem::Id).Set("Time", c.time).Set<uint32_t>("Repeat", c.repeat)
                          .Set<uint32_t>("StartAutomatically", c.start),
                      Record(TriggerListSystem::Id).SetStrings("Targets_Name", {"Echo"}).SetStrings("Targets_Component", {"Test"})});
        Talvek::EntitySystem* system = world_->SystemByType(TimeTriggerSystem::Id);
        std::vector<int> fired;
        for (int f = 1; f <= c.frames; ++f) {
            for (const int s : c.signals) {
                if (s == f) {
                    system->TriggerComponent(timer.ComponentHandle(TimeTriggerSystem::Id));
                }
            }
            // Taken after the signals are sent, so that only what the frame itself logs counts as
            // a firing.
            const std::size_t before = SignalRecorder::log().size();
            frame(c.dt);
            if (SignalRecorder::log().size() > before) {
                fired.push_back(f);
            }
        }
        EXPECT_EQ(fired, c.firings);
    }
}

TEST_F(TimeTriggerSystemTest, WithoutAListItStillRunsItsCourse) {
    const EntityHandle timer = make("Timer", {Record(TimeTriggerSystem::Id).Set("Time", 0.5f)});
    const auto& system = *static_cast<const TimeTriggerSystem*>(world_->SystemByType(TimeTriggerSystem::Id));
    for (int f = 0; f < 4; ++f) {
        frame(0.25f);
    }
    // Four frames add up to 1 s, yet the time stands at 0.5: it stops where the timer ran out on
    // frame 2, neither counting on nor going back to 0.
    EXPECT_FLOAT_EQ(system.Elapsed(*timer.ComponentHandle(TimeTriggerSystem::Id)), 0.5f);
}

}  // namespace
}  // namespace Quillmoor
