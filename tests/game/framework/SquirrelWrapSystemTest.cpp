// The script component in small worlds built in code: machines, loading, triggers, waits,
// globals and the failures it logs.
#include <gtest/gtest.h>

#include <string>

#include "engine/world/ComponentTypes.h"
#include "game/framework/SquirrelWrapSystem.h"
#include "script/SqVM.h"
#include "tests/game/framework/ScriptWorldFixture.h"
#include "tests/support/Mutator.h"

namespace Quillmoor {
namespace {

using Talvek::EntityHandle;

// Counts the runs of "main" and how often a wait of `pause` seconds inside it ended.
std::string counting(const std::string& pause) {
    return "runs <- 0\ndone <- 0\n"
           "function main() {\n  runs++\n  Wait(" + pause + ")\n  done++\n}\n";
}

class SquirrelWrapSystemTest : public Test::ScriptWorldFixture {
protected:
    EntityHandle counter(const std::string& pause) {
        return make("Counter", {scriptComponent(writeScript("counting" + std::to_string(++files_), counting(pause)))});
    }
    std::string runs(const EntityHandle& e) { return slot(e, "runs"); }
    std::string done(const EntityHandle& e) { return slot(e, "done"); }

    int files_ = 0;
};

TEST_F(SquirrelWrapSystemTest, AComponentWithoutAScriptHasTheLibraryAndNativesButTriggersDoNothing) {
    const EntityHandle e = make("Bare", {scriptComponent("")});
    ASSERT_NE(script(e).Machine(), nullptr);
    for (const char* name : {"sqrt", "PI", "Wait", "TriggerRingOnDisc", "LevelChange", "EmitParticle"}) {
        EXPECT_NE(slot(e, name), "-") << name;
    }
    script(e).Trigger();
    for (int i = 0; i < 3; ++i) {
        frame(0.1f);
    }
    EXPECT_EQ(slot(e, "main"), "-");
    EXPECT_EQ(slot(e, "worldPtr_"), "-");
    // Pending: "main" is looked up again every frame.
    EXPECT_EQ(script(e).Running(), 0u);
    EXPECT_EQ(script(e).Triggered(), 1u);
}

TEST_F(SquirrelWrapSystemTest, TwoTriggersBeforeAnUpdateRunMainOnce) {
    const EntityHandle e = make("Once", {scriptComponent(writeScript("once", "runs <- 0\nfunction main() { runs++ }"))});
    EXPECT_EQ(runs(e), "0");   // the top level ran, "main" did not
    script(e).Trigger();
    script(e).Trigger();
    frame(0.1f);
    frame(0.1f);
    EXPECT_EQ(runs(e), "1");
    script(e).Trigger();
    frame(0.1f);
    EXPECT_EQ(runs(e), "2");
}

TEST_F(SquirrelWrapSystemTest, AWaitResumesInTheUpdateWhereTheFrameTimesReachIt) {
    const EntityHandle e = counter("0.5");
    script(e).Trigger();
    frame(1.0f);   // runs "main": the frame of the call does not count
    EXPECT_EQ(runs(e), "1");
    frame(0.25f);
    frame(0.125f);
    EXPECT_EQ(done(e), "0");
    frame(0.125f);
    EXPECT_EQ(done(e), "1");
    EXPECT_EQ(runs(e), "1");
}

TEST_F(SquirrelWrapSystemTest, AWaitOfZeroOrLessNeverResumes) {
    for (const char* pause : {"0", "-1.5"}) {
        const EntityHandle e = counter(pause);
        script(e).Trigger();
        for (int i = 0; i < 10; ++i) {
            frame(10.0f);
        }
        EXPECT_EQ(runs(e), "1") << pause;
        EXPECT_EQ(done(e), "0") << pause;
    }
}

TEST_F(SquirrelWrapSystemTest, GlobalsReachMainAsStringsWithTheWorldAndEntityButNotTheTopLevel) {
    const std::string file = writeScript("globals",
                                         "topSawWorld <- (\"worldPtr_\" in this)\n"
                                         "function main() {\n"
                                         "  countType <- typeof Count\n"
                                         "  countText <- Count\n"
                                         "  sawExtra <- (\"Extra\" in this)\n"
                                         "  self <- entityPtr_\n"
                                         "}\n");
    make("Other", {scriptComponent("")});
    // "Extra" has no value: it is skipped, and nothing is read past the values.
    const EntityHandle e = make("Globals", {scriptComponent(file, {"Count", "Extra"}, {"3"})});
    EXPECT_EQ(slot(e, "topSawWorld"), "false");
    EXPECT_EQ(slot(e, "entityPtr_"), "-");
    script(e).Trigger();
    frame(0.1f);
    EXPECT_EQ(slot(e, "countType"), "string");
    EXPECT_EQ(slot(e, "countText"), "3");
    EXPECT_EQ(slot(e, "sawExtra"), "false");
    EXPECT_EQ(slot(e, "self"), std::to_string(e.Handle()));
    EXPECT_EQ(SquirrelWrapSystem::GetWorld(script(e).Machine()), world_.get());
    EXPECT_EQ(SquirrelWrapSystem::GetEntity(script(e).Machine()), e);
}

// The flags (running, trigger) through the states of one component.
TEST_F(SquirrelWrapSystemTest, TheFlagsFollowIdleTriggeredStartedAndWaitOver) {
    const EntityHandle e = counter("0.25");
    const auto flags = [&] { return std::to_string(script(e).Running()) + std::to_string(script(e).Triggered()); };
    EXPECT_EQ(flags(), "10") << "a new component is idle";
    script(e).Trigger();
    EXPECT_EQ(flags(), "01") << "triggered";
    frame(0.1f);
    EXPECT_EQ(flags(), "11") << "started, waiting";
    frame(0.1f);
    EXPECT_EQ(flags(), "10") << "idle while the wait counts down";
    frame(0.2f);
    EXPECT_EQ(flags(), "10") << "the wait ended, the script resumed and ended";
    EXPECT_EQ(done(e), "1");
}

TEST_F(SquirrelWrapSystemTest, ATriggerDuringAWaitRunsMainAfterTheScriptEnds) {
    const EntityHandle e = counter("0.25");
    script(e).Trigger();
    frame(0.1f);
    script(e).Trigger();   // while waiting
    frame(0.1f);
    EXPECT_EQ(runs(e), "1");
    frame(0.2f);          // the wait ends: the script resumes and ends
    EXPECT_EQ(done(e), "1");
    EXPECT_EQ(runs(e), "1");
    frame(0.1f);          // then "main" runs from the start
    EXPECT_EQ(runs(e), "2");
    frame(0.3f);
    frame(0.1f);
    EXPECT_EQ(done(e), "2");
    EXPECT_EQ(runs(e), "2") << "the kept trigger ran once";
}

TEST_F(SquirrelWrapSystemTest, AWaitShorterThanAFrameResumesTheScriptInsteadOfRestartingIt) {
    const EntityHandle e = counter("0.01");
    script(e).Trigger();
    frame(0.1f);
    frame(0.1f);
    EXPECT_EQ(runs(e), "1");
    EXPECT_EQ(done(e), "1");
    frame(0.1f);
    EXPECT_EQ(runs(e), "1");
}

TEST_F(SquirrelWrapSystemTest, FailuresAreLoggedWithFileEntityAndMessage) {
    struct Case {
        const char* what;
        std::string file;
        const char* message;
    };
    std::string damaged = Quillmoor::Test::CompileScript("function main() {}");
    damaged[0] = 'X';
    const Case cases[] = {
        {"missing file", "nowhere.cnut", "missing"},
        {"wrong tag", writeFile("damaged.cnut", damaged), "not a compiled script"},
        {"source text", writeFile("source.cnut", "function main() {}"), "not a compiled script"},
        {"failing top level", writeScript("throwing", "throw \"top level broke\""), "top level broke"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        const EntityHandle e = make("Broken", {scriptComponent(c.file)});
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(c.file), std::string::npos) << c.what << ": " << log;
        EXPECT_NE(log.find("entity \"Broken\""), std::string::npos) << c.what << ": " << log;
        EXPECT_NE(log.find(c.message), std::string::npos) << c.what << ": " << log;
        EXPECT_EQ(slot(e, "main"), "-") << c.what;
    }

    // A failing "main" is logged, and the component can run it again.
    const EntityHandle e = make("Failing", {scriptComponent(
        writeScript("failing", "runs <- 0\nfunction main() { runs++; throw \"main broke\" }"))});
    for (int run = 1; run <= 2; ++run) {
        script(e).Trigger();
        testing::internal::CaptureStderr();
        frame(0.1f);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("main broke"), std::string::npos) << log;
        EXPECT_NE(log.find("entity \"Failing\""), std::string::npos) << log;
        frame(0.1f);
        EXPECT_EQ(runs(e), std::to_string(run));
    }
}

// Damaged streams of a small script, loaded into one component again and again: none crashes,
// and whatever the reader accepts runs under an instruction budget (a damaged jump may loop).
TEST_F(SquirrelWrapSystemTest, DamagedStreamsAreRefusedWithoutHarm) {
    const std::string seed = Quillmoor::Test::CompileScript(
        "local n = 0\nfor (local i = 0; i < 3; i++) n += i\n"
        "function main() { Wait(0.1); Print(\"x\" + n) }\nlimit <- n\n");
    ASSERT_FALSE(seed.empty());
    const EntityHandle e = make("Fuzzed", {scriptComponent("")});
    SquirrelWrapSystem* system = static_cast<SquirrelWrapSystem*>(world_->SystemByType(SquirrelWrapSystem::Id));
    SquirrelWrapHandle handle = script(e);
    Talvek::Test::Mutator mutator(23);
    int refused = 0;
    constexpr int Runs = 300;
    for (int k = 0; k < Runs; ++k) {
        handle.FileName(writeFile("fuzzed.cnut", mutator.Mutate(seed)));
        system->DeinitComponent(handle.Component());
        system->AwakeComponent(handle.Component());
        Sq::SetInstructionBudget(handle.Machine(), 20000);
        testing::internal::CaptureStderr();
        system->InitComponent(handle.Component());
        handle.Trigger();
        frame(0.2f);
        frame(0.2f);
        refused += testing::internal::GetCapturedStderr().find("not a compiled script") != std::string::npos;
    }
    EXPECT_GT(refused, Runs / 2);
}

}  // namespace
}  // namespace Quillmoor
