/*
 * Checks that a group of pressure plates signals one entity when its last plate goes down and
 * another when that state ends. Each test builds plates, crates and listeners by name, moves the
 * crates on and off the plates, runs frames and compares running totals. A signal goes from the
 * group to the named entity's trigger list, and from there to that entity's Test component, where
 * the recorder logs the entity's name.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/combat/StatusEffectSystem.h"
#include "game/level/PressurePlateGrouperSystem.h"
#include "game/level/PressurePlateInteractorSystem.h"
#include "game/level/PressurePlateTriggerSystem.h"
#include "game/triggers/TriggerListSystem.h"
#include "tests/game/level/SignalRecorder.h"
#include "tests/game/physics/EntityFixture.h"

namespace Quillmoor {
namespace {

using Talvek::EntityHandle;
using Talvek::Vector3;
using Testing::Record;
using Testing::SignalRecorder;

class PressurePlateGrouperSystemTest : public Testing::EntityFixture {
protected:
    void SetUp() override {
        EntityFixture::SetUp();
        resetWorld();
    }
    // An entity whose list signals its own "Test" component.
    void listener(const std::string& name) {
        make(name, {Record(ComponentTypeId::Test),
                    Record(TriggerListSystem::Id).SetStrings("Targets_Name", {""}).SetStrings("Targets_Component", {"Test"})});
    }
    // The list names no targets but has to be there, since a plate without one is inert.
    void plate(const std::string& name, float x) {
        make(name, {transformAt({x, 0, 0}), Record(PressurePlateTriggerSystem::Id), Record(TriggerListSystem::Id)});
    }
    EntityHandle crate(const std::string& name) {
        return make(name, {transformAt({100, 0, 0}), Record(PressurePlateInteractorSystem::Id), Record(StatusEffectSystem::Id)});
    }
    // Puts a crate on a spot (pulled, so that no plate settles it and it stays where put).
    static void put(const EntityHandle& e, float x) {
        handleOf<StatusEffectHandle>(e).Flags(StatusEffectFlags::InPull);
        Talvek::TransformHandle t = handleOf<Talvek::TransformHandle>(e);
        t.Position({x, 0, 0});
    }
    // Built with the fixture, so its recording system is already registered when SetUp calls
    // resetWorld. Its constructor also empties the static log, so each test counts from zero.
    SignalRecorder recorder_;
};

TEST_F(PressurePlateGrouperSystemTest, FiresTheEventWhenAllArePressedAndTheInverseWhenThatEnds) {
    listener("Open");
    listener("Shut");
    plate("PlateA", 0);
    plate("PlateB", 10);
    plate("PlateC", 20);
    // A repeated name and a name that finds nothing change nothing.
    make("Group", {Record(PressurePlateGrouperSystem::Id)
                       .SetStrings("PressurePlates", {"PlateA", "PlateB", "Nowhere", "PlateC", "PlateA"})
                       .Set("EventEntity", Talvek::FixedString("Open"))
                       .Set("InverseEventEntity", Talvek::FixedString("Shut"))});
    const EntityHandle crates[] = {crate("C1"), crate("C2"), crate("C3")};
    // The totals run on from row to row, so the order matters: moving crate 1 to x = 50 frees only
    // PlateB and adds one shut, and its return to 10 adds a second open.
    const struct {
        int crate;
        float x;
        int opens;
        int shuts;
    } steps[] = {
        {0, 0, 0, 0}, {1, 10, 0, 0}, {2, 20, 1, 0},   // the third press completes the group
        {2, 20, 1, 0},                                 // held: nothing more
        {1, 50, 1, 1},                                 // one released
        {1, 10, 2, 1},                                 // pressed again
    };
    for (const auto& s : steps) {
        put(crates[s.crate], s.x);
        frame(0.1f);
        // With a second frame, a held group that fired again would push the count past its row.
        frame(0.1f);
        EXPECT_EQ(SignalRecorder::count("Open"), s.opens) << "crate " << s.crate << " at " << s.x;
        EXPECT_EQ(SignalRecorder::count("Shut"), s.shuts) << "crate " << s.crate << " at " << s.x;
    }
}

TEST_F(PressurePlateGrouperSystemTest, WithoutAnInverseEntityReleasesAreSilent) {
    listener("Open");
    plate("Plate", 0);
    make("Group", {Record(PressurePlateGrouperSystem::Id).SetStrings("PressurePlates", {"Plate"})
                       .Set("EventEntity", Talvek::FixedString("Open"))});
    make("Lonely", {Record(PressurePlateGrouperSystem::Id).Set("EventEntity", Talvek::FixedString("Open"))});
    const EntityHandle c = crate("C");
    // Two presses and two releases: a release that signalled Open, or a group without plates taken
    // as complete, would carry the total past 2.
    for (const float x : {0.0f, 50.0f, 0.0f, 50.0f}) {
        put(c, x);
        frame(0.1f);
    }
    EXPECT_EQ(SignalRecorder::count("Open"), 2);   // the plateless group never fires
}

}  // namespace
}  // namespace Quillmoor
