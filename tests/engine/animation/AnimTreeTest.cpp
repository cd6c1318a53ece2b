#include "engine/animation/AnimTree.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/animation/AnimTreeClipNode.h"
#include "engine/animation/AnimTreeData.h"
#include "engine/animation/AnimTreeTransitionNode.h"
#include "engine/animation/AnimationController.h"
#include "engine/animation/ClipInstance.h"
#include "engine/foundation/data/DataLocation.h"
#include "engine/graphics/resources/Model.h"
#include "tests/engine/animation/AnimTreeFixture.h"
#include "tests/support/Mutator.h"
#include "tests/support/TestPaths.h"

namespace Talvek {
namespace {

using Test::BakeAnimTreeText;
using Test::TreeLocation;

constexpr float STEP = 1.0f / 16.0f;   // exact in binary, so fades end on their frame

// A getter that hands out a value the test sets.
struct Wanted {
    unsigned value = 0;
    static void Get(void* self, unsigned* out) { *out = static_cast<Wanted*>(self)->value; }
};

// A transition "State" over three clips C0..C2 (animations A..C).
std::string threeWay(float duration, unsigned initial) {
    return "AnimTree:\n  Name: State\n  Kind: Transition\n  Duration: " + std::to_string(duration) +
           "\n  InitialChild: " + std::to_string(initial) +
           "\n  Children:\n"
           "    - {Name: C0, Kind: Clip, Animation: A, Play: true}\n"
           "    - {Name: C1, Kind: Clip, Animation: B, Play: true}\n"
           "    - {Name: C2, Kind: Clip, Animation: C, Play: true}\n";
}

class AnimTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Talvek::Test::LoadModelImage(model_, Talvek::Test::MakeTreeModelImage()));
        model_.CreateAnimationController(controller_);
        ASSERT_NE(controller_, nullptr);
    }
    void TearDown() override {
        tree_.Deinit();
        model_.DestroyAnimationController(controller_);
    }

    void build(const std::string& yaml, AnimTree& tree) {
        bytes_ = BakeAnimTreeText(yaml);
        ASSERT_FALSE(bytes_.empty()) << yaml;
        ASSERT_TRUE(tree.Init(TreeLocation(bytes_), controller_));
    }
    void build(const std::string& yaml) { build(yaml, tree_); }

    template <class Node>
    Node* node(const std::string& name) {
        auto* found = dynamic_cast<Node*>(tree_.NodeByName(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    ClipInstance* clip(const std::string& name) { return node<AnimTreeClipNode>(name)->Clip(); }

    Model model_{nullptr, nullptr};
    AnimationController* controller_ = nullptr;
    AnimTree tree_;
    std::vector<char> bytes_;
};

TEST_F(AnimTreeTest, TransitionsFadeFromTheWeightsReachedAndPassTheirWeightDown) {
    struct Step {
        int wanted;   // -1: no getter is bound
        float seconds;
    };
    struct Case {
        const char* what;
        float duration;
        unsigned initial;
        float weight;   // the transition is entered with
        std::vector<Step> steps;
        std::array<float, 3> clips;
        bool transitioning;
    };
    const std::vector<Case> cases = {
        {"halfway", 0.5f, 1, 1.0f, {{2, 0.25f}}, {0, 0.5f, 0.5f}, true},
        {"settled", 0.5f, 1, 1.0f, {{2, 0.5f}}, {0, 0, 1}, false},
        {"back in mid-fade", 0.5f, 1, 1.0f, {{2, 0.25f}, {1, 0.25f}}, {0, 0.75f, 0.25f}, true},
        {"back and settled", 0.5f, 1, 1.0f, {{2, 0.25f}, {1, 0.5f}}, {0, 1, 0}, false},
        {"half weight", 0.5f, 1, 0.5f, {{2, 0.25f}}, {0, 0.25f, 0.25f}, true},
        {"unbound heads for child 0", 0.5f, 2, 1.0f, {{-1, 0.25f}}, {0.5f, 0, 0.5f}, true},
        {"no duration", 0.0f, 1, 1.0f, {{2, STEP}}, {0, 0, 1}, false},
        {"negative duration", -1.0f, 1, 1.0f, {{2, STEP}}, {0, 0, 1}, false},
        {"a child it lacks", 0.5f, 1, 1.0f, {{7, 0.5f}}, {0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        build(threeWay(c.duration, c.initial));
        Wanted wanted;
        for (const Step& step : c.steps) {
            if (step.wanted >= 0) {
                wanted.value = static_cast<unsigned>(step.wanted);
                tree_.BindGetter("State", &wanted, &Wanted::Get);
            }
            for (float t = 0; t < step.seconds - 0.001f; t += STEP) {
                tree_.Root()->Enter(c.weight, STEP);
            }
        }
        for (unsigned i = 0; i < 3; ++i) {
            EXPECT_NEAR(clip("C" + std::to_string(i))->Weight(), c.clips[i], 1e-5f) << "clip " << i;
        }
        EXPECT_EQ(node<AnimTreeTransitionNode>("State")->Transitioning(), c.transitioning);
        tree_.Getters().Clear();
    }
}

TEST_F(AnimTreeTest, ReplayRestartsTheClipsEnteredAboveZeroForOneUpdate) {
    build("AnimTree:\n  Name: State\n  Kind: Transition\n  Duration: 0.5\n  Children:\n"
          "    - {Name: Once, Kind: Clip, Animation: A, Play: true, Loop: false}\n"
          "    - {Name: Idle, Kind: Clip, Animation: B, Play: true, Loop: true}\n");
    tree_.Update(STEP);
    clip("Idle")->Play(true);   // weight 0: only outside code runs it
    controller_->Update(0.2f);
    ASSERT_NEAR(clip("Once")->Frame(), 6.0f, 1e-4f);

    tree_.ReplayAnimation(true);
    tree_.Update(STEP);
    EXPECT_FALSE(tree_.ReplayAnimation());
    EXPECT_EQ(clip("Once")->Frame(), 0.0f);
    EXPECT_TRUE(clip("Once")->Playing());
    EXPECT_FALSE(clip("Once")->Looping());
    EXPECT_NEAR(clip("Idle")->Frame(), 6.0f, 1e-4f) << "entered with weight 0, not restarted";

    controller_->Update(0.2f);
    tree_.Update(STEP);
    EXPECT_NEAR(clip("Once")->Frame(), 6.0f, 1e-4f) << "the flag lasts one update";
}

TEST_F(AnimTreeTest, TheStopFlagRewindsAClipInTheFirstUpdateAtWeightZero) {
    for (const bool stop : {true, false}) {
        SCOPED_TRACE(stop ? "stop flag" : "no stop flag");
        build(std::string("AnimTree:\n  Name: State\n  Kind: Transition\n  Duration: 0.125\n  Children:\n"
                          "    - {Name: Fading, Kind: Clip, Animation: A, Play: true, Loop: true, StopAtZero: ") +
              (stop ? "true" : "false") + "}\n    - {Name: Other, Kind: Clip, Animation: B, Play: true}\n");
        Wanted wanted;
        tree_.BindGetter("State", &wanted, &Wanted::Get);
        tree_.Update(STEP);
        controller_->Update(0.2f);
        wanted.value = 1;
        tree_.Update(STEP);   // weight 0.5
        EXPECT_TRUE(clip("Fading")->Playing());
        controller_->Update(0.2f);
        tree_.Update(STEP);   // weight exactly 0
        ASSERT_EQ(clip("Fading")->Weight(), 0.0f);
        EXPECT_EQ(clip("Fading")->Playing(), !stop);
        EXPECT_NEAR(clip("Fading")->Frame(), stop ? 0.0f : 12.0f, 1e-4f);
    }
}

TEST_F(AnimTreeTest, GettersReachEveryNodeOfTheirNameBeforeOrAfterInit) {
    const std::string yaml =
        "AnimTree:\n  Name: State\n  Kind: Transition\n  Duration: 0\n  Children:\n"
        "    - Name: Mood\n      Kind: Transition\n      Duration: 0\n      Children:\n"
        "        - {Name: X, Kind: Clip, Animation: A}\n        - {Name: Y, Kind: Clip, Animation: B}\n"
        "    - Name: Mood\n      Kind: Transition\n      Duration: 0\n      Children:\n"
        "        - {Name: Z, Kind: Clip, Animation: C}\n        - {Name: W, Kind: Clip, Animation: D}\n";
    Wanted one{1}, zero{0};
    auto moods = [](const AnimTree& tree) {
        return std::array<unsigned, 2>{static_cast<AnimTreeTransitionNode*>(tree.Root()->Child(0))->WantedChild(),
                                       static_cast<AnimTreeTransitionNode*>(tree.Root()->Child(1))->WantedChild()};
    };

    build(yaml);
    EXPECT_EQ(tree_.NodeByName("Mood"), tree_.Root()->Child(0)) << "the first in pre-order";
    EXPECT_EQ(tree_.NodeByName("Moo"), nullptr);
    EXPECT_EQ(tree_.NodeByName("mood"), nullptr);
    tree_.BindGetter("Mood", &one, &Wanted::Get);
    tree_.Update(STEP);
    EXPECT_EQ(moods(tree_), (std::array<unsigned, 2>{1, 1}));
    tree_.BindGetter("Mood", &zero, &Wanted::Get);   // replaces the first
    tree_.Update(STEP);
    EXPECT_EQ(moods(tree_), (std::array<unsigned, 2>{0, 0}));

    // The callers' own form: an entry in the table, then the walk.
    auto* entry = tree_.Getters().Insert("State", AnimTree::Getter{&one, &Wanted::Get});
    tree_.resolveGetter_(tree_.Root(), "State", entry->value);
    tree_.Update(STEP);
    EXPECT_EQ(static_cast<AnimTreeTransitionNode*>(tree_.Root())->WantedChild(), 1u);

    AnimTree early;
    early.BindGetter("Mood", &one, &Wanted::Get);
    build(yaml, early);
    early.Update(STEP);
    EXPECT_EQ(moods(early), (std::array<unsigned, 2>{1, 1}));
}

TEST_F(AnimTreeTest, BlendsHoldTheirChildrenAndClipsWithoutAnimationDoNothing) {
    build("AnimTree:\n  Name: Root\n  Kind: Transition\n  Duration: 0.25\n  Children:\n"
          "    - Name: Mix\n      Kind: Blend\n      Children:\n"
          "        - {Name: Held, Kind: Clip, Animation: A, Play: true}\n"
          "    - {Name: Lost, Kind: Clip, Animation: Missing, Play: true}\n"
          "    - {Name: Fast, Kind: Clip, Animation: B, Play: true, Loop: false, FPS: 12}\n");
    Wanted wanted{2};
    tree_.BindGetter("Root", &wanted, &Wanted::Get);
    tree_.Update(0.25f);
    EXPECT_EQ(clip("Lost"), nullptr);
    EXPECT_FALSE(clip("Held")->Playing()) << "a blend node enters no child";
    EXPECT_EQ(clip("Held")->Weight(), 1.0f);
    EXPECT_TRUE(clip("Fast")->Playing());
    EXPECT_FALSE(clip("Fast")->Looping());
    EXPECT_EQ(clip("Fast")->FPS(), 12.0f);
    EXPECT_EQ(controller_->ClipInstances().Size(), 2u);

    // Tearing the tree down leaves its clips to the controller.
    tree_.Deinit();
    EXPECT_TRUE(tree_.Empty());
    EXPECT_EQ(controller_->ClipInstances().Size(), 2u);
}

// Damaged files, each made from a good one by one change: all are refused with the file's
// name, and the tree stays empty.
TEST_F(AnimTreeTest, DamagedFilesAreRefusedAndLeaveTheTreeEmpty) {
    const std::vector<char> good = BakeAnimTreeText(
        "AnimTree:\n  Name: State\n  Kind: Transition\n  Duration: 0.5\n  Children:\n"
        "    - {Name: C0, Kind: Clip, Animation: A}\n    - {Name: C1, Kind: Clip, Animation: B}\n");
    ASSERT_FALSE(good.empty());
    auto word = [](std::vector<char>& bytes, size_t at) -> uint32_t& {
        return *reinterpret_cast<uint32_t*>(bytes.data() + at);
    };
    const uint32_t root = 72;   // the baker writes the root right after the header
    std::vector<char> probe = good;
    ASSERT_EQ(word(probe, 68), root);
    const uint32_t transition = word(probe, root + 76);
    const uint32_t children = word(probe, root + 80);
    const uint32_t clip0 = word(probe, children + 76);
    const auto size = static_cast<uint32_t>(good.size());

    struct Case {
        const char* what;
        std::function<void(std::vector<char>&)> damage;
    };
    const std::vector<Case> cases = {
        {"shorter than a header", [](auto& b) { b.resize(71); }},
        {"two header pointers", [&](auto& b) { word(b, 64) = 2; }},
        {"root past the end", [&](auto& b) { word(b, 68) = size - 40; }},
        {"name without its zero", [&](auto& b) { std::memset(b.data() + root, 'x', 64); }},
        {"kind 3", [&](auto& b) { word(b, root + 64) = 3; }},
        {"children without their pointer", [&](auto& b) { word(b, root + 72) = 1; }},
        {"three node pointers", [&](auto& b) { word(b, root + 72) = 3; }},
        {"more children than the file holds", [&](auto& b) { word(b, root + 68) = 1000; }},
        {"more children than allowed", [&](auto& b) { word(b, root + 68) = 5000; }},
        {"initial child beyond the children", [&](auto& b) { word(b, transition + 8) = 2; }},
        {"transition run past the end", [&](auto& b) { word(b, transition + 12) = size; }},
        {"transition offset outside", [&](auto& b) {
             word(b, transition + 12) = 1;
             word(b, transition + 16) = 0xFFFFFF00u;
         }},
        {"clip data past the end", [&](auto& b) { word(b, children + 76) = size - 100; }},
        {"animation name without its zero", [&](auto& b) { std::memset(b.data() + clip0, 'x', 128); }},
        {"the root reached again", [&](auto& b) {
             word(b, root + 80) = root;
             word(b, root + 68) = 1;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        build(threeWay(0.5f, 0));   // a tree that the refusal must take down
        std::vector<char> bytes = good;
        c.damage(bytes);
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(tree_.Init(TreeLocation(bytes, "damaged.atr.bin"), controller_));
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("damaged.atr.bin"), std::string::npos) << log;
        EXPECT_TRUE(tree_.Empty());
    }
    std::vector<char> bytes = good;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(tree_.Init(DataLocation("AnimTrees/Missing.atr.bin"), controller_));
    EXPECT_FALSE(tree_.Init(TreeLocation(bytes), nullptr));
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(tree_.Empty());
}

// A bounded mutation run over baked trees: every mutated file is refused or builds a tree
// that updates, finds nodes and tears down; the sanitizers see every read.
TEST_F(AnimTreeTest, MutatedTreesAreRefusedOrUsable) {
    std::vector<std::string> seeds;
    for (const std::string& yaml :
         {threeWay(0.5f, 1),
          std::string("AnimTree:\n  Name: Root\n  Kind: Blend\n  Children:\n"
                      "    - Name: T\n      Kind: Transition\n      Duration: 0.25\n      Children:\n"
                      "        - {Name: P, Kind: Clip, Animation: A, Play: true, FPS: 12}\n"
                      "    - {Name: Q, Kind: Clip, Animation: B, StopAtZero: true}\n")}) {
        const std::vector<char> bytes = BakeAnimTreeText(yaml);
        seeds.emplace_back(bytes.begin(), bytes.end());
    }
    namespace fs = std::filesystem;
    for (const auto& entry : fs::directory_iterator(fs::path(Talvek::Test::DataDir()) / "AnimTrees")) {
        std::ifstream in(entry.path(), std::ios::binary);
        seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    Talvek::Test::Mutator mutator(25);
    unsigned accepted = 0;
    ::testing::internal::CaptureStderr();   // the refusals are many
    for (const std::string& seed : seeds) {
        for (unsigned round = 0; round < 2000; ++round) {
            const std::string mutated = mutator.Mutate(seed);
            std::vector<char> bytes(mutated.begin(), mutated.end());
            if (bytes.empty() || !tree_.Init(TreeLocation(bytes), controller_)) {
                continue;
            }
            ++accepted;
            tree_.ReplayAnimation(true);
            for (int frame = 0; frame < 3; ++frame) {
                tree_.Update(0.1f);
                controller_->Update(0.1f);
            }
            (void)tree_.NodeByName("State");
            tree_.Deinit();
            // The clips stay in the controller: a fresh one keeps the rounds equally cheap.
            model_.DestroyAnimationController(controller_);
            model_.CreateAnimationController(controller_);
        }
    }
    ::testing::internal::GetCapturedStderr();
    EXPECT_GT(accepted, 0u);
}

}  // namespace
}  // namespace Talvek
