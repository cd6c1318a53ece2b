// The run-once, success and timed decorators over scripted children, frame by frame, and
// the decorators' shared reset of their first child only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/foundation/data/FileSubNode.h"
#include "game/ai/DecoratorNode.h"
#include "tests/game/ai/TreeFixture.h"

namespace Quillmoor {
namespace {

using Test::ScriptedNode;

TEST(DecoratorNodeTest, RunOnceRunsItsChildUntilItSucceedsAndNeverAgain) {
    RunOnceDecorator decorator;
    auto* child = new ScriptedNode({2, 2, 1, 1});
    decorator.AddChild(child, -1);
    std::vector<int> results;
    for (int frame = 0; frame < 6; ++frame) {
        decorator.Reset();
        results.push_back(decorator.Execute(0.1f));
    }
    EXPECT_EQ(results, (std::vector<int>{2, 2, 1, 2, 2, 2}));
    EXPECT_EQ(child->runs, 3u);
    EXPECT_EQ(decorator.Status(), StatusFailure);

    RunOnceDecorator empty;
    EXPECT_EQ(empty.Execute(0.1f), 1);
    empty.Reset();
    EXPECT_EQ(empty.Execute(0.1f), 2);
}

TEST(DecoratorNodeTest, SuccessRunsItsChildAndReportsItsFixedResult) {
    struct Case {
        const char* success;   // null: no key
        int child;
        int returned;
        int stored;
    };
    const Case cases[] = {
        {"0", 1, 2, 0},        {"1", 3, 1, 1},          {nullptr, 2, 1, 1},          {"0.7", 1, 2, 0},
        {"-1.5", 2, 1, -1},    {"abc", 1, 2, 0},        {"1e20", 2, 1, INT32_MAX},   {"-1e20", 2, 1, INT32_MIN},
    };
    for (const Case& c : cases) {
        Talvek::FileObjectSubNode object;
        if (c.success != nullptr) {
            object.AddData("Success", c.success);
        }
        SuccessDecorator decorator;
        decorator.Load(object);
        auto* child = new ScriptedNode({c.child});
        decorator.AddChild(child, -1);
        EXPECT_EQ(decorator.Success(), c.stored) << (c.success ? c.success : "none");
        EXPECT_EQ(decorator.Execute(0.1f), c.returned) << (c.success ? c.success : "none");
        EXPECT_EQ(child->runs, 1u);
    }
}

TEST(DecoratorNodeTest, TimedRunsItsChildOnceTheFrameTimesItWasRunWithPassTheDelay) {
    struct Case {
        float delay;
        std::vector<float> frames;
        std::vector<int> results;
    };
    const Case cases[] = {
        {0.5f, {0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f}, {2, 2, 1, 2, 2, 1}},
        {0.0f, {0.1f, 0.0f, 0.1f}, {1, 2, 1}},
        {0.3f, {0.3f, 0.1f}, {2, 1}},   // strictly greater
    };
    for (const Case& c : cases) {
        TimedDecorator decorator;
        decorator.Delay(c.delay);
        auto* child = new ScriptedNode({2});
        decorator.AddChild(child, -1);
        std::vector<int> results;
        for (float dt : c.frames) {
            decorator.Reset();
            results.push_back(decorator.Execute(dt));
        }
        EXPECT_EQ(results, c.results) << c.delay;
        EXPECT_EQ(child->runs, std::size_t(std::count(c.results.begin(), c.results.end(), 1)));
    }
}

TEST(DecoratorNodeTest, ResetReachesOnlyTheFirstChildAndNeverRunsTheOthers) {
    RunOnceDecorator decorator;
    auto* first = new ScriptedNode({2});
    auto* second = new ScriptedNode({1});
    decorator.AddChild(first, -1);
    decorator.AddChild(second, -1);
    decorator.Reset();
    decorator.Execute(0.1f);
    EXPECT_EQ(first->resets, 1u);
    EXPECT_EQ(second->resets, 0u);
    EXPECT_EQ(second->runs, 0u);
}

}  // namespace
}  // namespace Quillmoor
