#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/AnimationController.h"
#include "engine/animation/ClipInstance.h"
#include "engine/graphics/resources/Model.h"
#include "tests/engine/animation/ModelFixture.h"

namespace Talvek {
namespace {

using Talvek::Test::AnimationSpec;
using Talvek::Test::Slide;
using Talvek::Test::Still;

// Skeleton 0: B0 root, B1 under B0, B2 under B1, B3 under B0. Skeleton 1: one bone.
std::vector<char> makeImage() {
    auto all = [](const Talvek::Test::TrackKeys& keys) { return std::vector<Talvek::Test::TrackKeys>(4, keys); };
    std::vector<AnimationSpec> animations = {
        {"Walk", 0, 30, 30, all(Slide({0, 0, 0}, {29, 0, 0}, 29))},   // x equals the frame
        {"Zero", 0, 30, 30, all(Still({0, 0, 0}))},
        {"Pose", 0, 30, 30, all(Still({100, 0, 0}))},
        {"Shared", 0, 30, 30, all(Still({1, 0, 0}))},
        {"Shared", 1, 30, 30, {Still({2, 0, 0})}},
        {"Single", 0, 1, 30, all(Still({7, 0, 0}))},
        {"Chain", 0, 30, 30,
         {Still({1, 0, 0}), Still({0, 2, 0}, {0, 0, std::sqrt(0.5f), std::sqrt(0.5f)}), Still({0, 3, 0}),
          Still({0, 0, 4})}},
    };
    return Talvek::Test::MakeModelImage({{{-1, 0, 1, 0}, {}}, {{-1}, {"Solo"}}}, animations);
}

class AnimationControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Talvek::Test::LoadModelImage(model_, makeImage()));
        model_.CreateAnimationController(controller_);
        ASSERT_NE(controller_, nullptr);
    }
    void TearDown() override { model_.DestroyAnimationController(controller_); }

    ClipInstance* clip(const std::string& name, float weight = 1.0f, unsigned skeleton = 0) {
        ClipInstance* made = nullptr;
        controller_->CreateClipInstance(made, name, skeleton);
        EXPECT_NE(made, nullptr) << name;
        if (made != nullptr) {
            made->Weight(weight);
        }
        return made;
    }
    float x(unsigned joint) const { return controller_->Translations(0)[joint].x; }

    // A counter bound as a frame-event delegate.
    struct Counter {
        int calls = 0;
        void Hit(void*) { ++calls; }
        DelegateEx<void*, void> Delegate() { return DelegateEx<void*, void>::FromMethod<Counter, &Counter::Hit>(this); }
    };

    Model model_{nullptr, nullptr};
    AnimationController* controller_ = nullptr;
};

TEST_F(AnimationControllerTest, FullMaskClipsAverageByWeight) {
    struct Case {
        std::vector<float> weights;   // of clips at x = 0, 100, then 0 again
        float expected;
    };
    for (const Case& c : std::vector<Case>{{{1, 1}, 50.0f}, {{1, 3}, 75.0f}, {{1, 1, 1}, 100.0f / 3.0f}}) {
        TearDown();
        SetUp();
        clip("Zero", c.weights[0]);
        clip("Pose", c.weights[1]);
        if (c.weights.size() > 2) {
            clip("Zero", c.weights[2]);
        }
        controller_->Update(0.0f);
        EXPECT_NEAR(x(0), c.expected, 1e-3f) << c.weights.size() << " clips";
    }
}

TEST_F(AnimationControllerTest, MaskedClipBlendsOnlyItsSubtree) {
    clip("Zero");
    ClipInstance* upper = clip("Pose");
    upper->ClearBoneMask();
    upper->AddBonesFromHierarchy(1);
    controller_->Update(0.0f);
    EXPECT_NEAR(x(1), 50.0f, 1e-3f);
    EXPECT_NEAR(x(2), 50.0f, 1e-3f);
    EXPECT_NEAR(x(0), 0.0f, 1e-3f);
    EXPECT_NEAR(x(3), 0.0f, 1e-3f);
}

TEST_F(AnimationControllerTest, ZeroWeightLeavesThePreviousPose) {
    ClipInstance* walk = clip("Walk");
    walk->Play(true);
    controller_->Update(10.0f / 30.0f);
    EXPECT_NEAR(x(0), 10.0f, 1e-3f);
    walk->Weight(0.0f);
    controller_->Update(5.0f / 30.0f);
    EXPECT_NEAR(walk->Frame(), 15.0f, 1e-3f);
    EXPECT_NEAR(x(0), 10.0f, 1e-3f);
    EXPECT_EQ(controller_->RunningWeight(0), 0.0f);
}

TEST_F(AnimationControllerTest, NonLoopingClipFiresEventsBeforeClampingToItsLastFrame) {
    Counter early, late, exact;
    controller_->FrameEventCallbacks(0, {{32.9f, {late.Delegate(), false}},
                                         {10.0f, {early.Delegate(), false}},
                                         {33.0f, {exact.Delegate(), false}}});
    ClipInstance* walk = clip("Walk");
    walk->Play(false);
    controller_->Update(1.1f);
    EXPECT_FLOAT_EQ(walk->Frame(), 29.0f);
    EXPECT_FALSE(walk->Playing());
    EXPECT_EQ(early.calls, 1);
    EXPECT_EQ(late.calls, 1);
    EXPECT_EQ(exact.calls, 0);   // frame 33 is not past an event at 33
    EXPECT_NEAR(x(0), 29.0f, 1e-3f);
}

TEST_F(AnimationControllerTest, LoopingClipWrapsByItsPeriodAndRestartsItsEvents) {
    Counter atFive;
    controller_->FrameEventCallbacks(0, {{5.0f, {atFive.Delegate(), false}}});
    ClipInstance* walk = clip("Walk");
    walk->Frame(29.5f);
    walk->Play(true);
    controller_->Update(0.0f);
    EXPECT_NEAR(walk->Frame(), 0.5f, 1e-4f);
    EXPECT_EQ(atFive.calls, 1);
    controller_->Update(6.0f / 30.0f);
    EXPECT_EQ(atFive.calls, 2);
    EXPECT_NEAR(x(0), 6.5f, 1e-3f);
}

TEST_F(AnimationControllerTest, EventAtZeroWaitsForTheFrameToPassIt) {
    Counter atZero;
    controller_->FrameEventCallbacks(0, {{0.0f, {atZero.Delegate(), false}}});
    ClipInstance* walk = clip("Walk");
    walk->Play(true);
    controller_->Update(0.0f);
    EXPECT_EQ(atZero.calls, 0);
    controller_->Update(0.01f);
    EXPECT_EQ(atZero.calls, 1);
}

TEST_F(AnimationControllerTest, StopFiresTheRemainingEventsUnlessSkippedAndRewindsWithoutResampling) {
    Counter passed, third, skipped;
    controller_->FrameEventCallbacks(0, {{1.0f, {passed.Delegate(), false}},
                                         {2.0f, {passed.Delegate(), false}},
                                         {3.0f, {third.Delegate(), false}},
                                         {4.0f, {skipped.Delegate(), true}}});
    ClipInstance* walk = clip("Walk");
    walk->Play(true);
    controller_->Update(2.5f / 30.0f);
    EXPECT_EQ(passed.calls, 2);
    walk->Stop();
    EXPECT_EQ(third.calls, 1);
    EXPECT_EQ(skipped.calls, 0);
    EXPECT_FALSE(walk->Playing());
    EXPECT_EQ(walk->Frame(), 0.0f);
    EXPECT_NEAR(walk->Translations()[0].x, 2.5f, 1e-3f);
}

TEST_F(AnimationControllerTest, BoneMaskEditsKeepTheMaskSortedAndFollowTheHierarchy) {
    ClipInstance* c = clip("Zero");
    c->ClearBoneMask();
    c->AddBone(5u);
    c->AddBone(2u);
    c->AddBone(5u);
    EXPECT_EQ(c->BoneMask(), (std::vector<unsigned>{2, 5}));
    c->RemoveBone(7u);
    EXPECT_EQ(c->BoneMask(), (std::vector<unsigned>{2, 5}));

    c->ClearBoneMask();
    c->AddBonesFromHierarchy(2u);
    EXPECT_EQ(c->BoneMask(), (std::vector<unsigned>{2}));
    c->AddBonesFromHierarchy(0u);
    EXPECT_EQ(c->BoneMask(), (std::vector<unsigned>{0, 1, 2, 3}));
    c->RemoveBonesFromHierarchy(std::string("B1"));
    EXPECT_EQ(c->BoneMask(), (std::vector<unsigned>{0, 3}));
    c->AddBone(std::string("NoSuchBone"));
    EXPECT_EQ(c->BoneMask(), (std::vector<unsigned>{0, 3}));
    // A joint beyond the skeleton in the mask is skipped by the blend, not written past it.
    c->AddBone(40u);
    controller_->Update(0.0f);
}

TEST_F(AnimationControllerTest, ClipsAreMadeByNameForTheirSkeleton) {
    ClipInstance* shared = clip("Shared", 1.0f, 1);
    EXPECT_EQ(shared->AnimationId(), 4u);
    ClipInstance* none = nullptr;
    controller_->CreateClipInstance(none, "Missing", 0);
    controller_->CreateClipInstance(none, "Walk", 1);
    EXPECT_EQ(none, nullptr);
    std::vector<std::string> names;
    controller_->AnimationNames(names, 1);
    EXPECT_EQ(names, std::vector<std::string>{"Shared"});
    EXPECT_EQ(controller_->ClipInstances().Size(), 1u);
    controller_->DestroyClipInstance(shared);
    EXPECT_EQ(shared, nullptr);
    EXPECT_TRUE(controller_->ClipInstances().Empty());
}

TEST_F(AnimationControllerTest, JointMatricesComposeParentsFirst) {
    clip("Chain");
    controller_->Update(0.0f);
    const Matrix root = Matrix::Translation(1, 0, 0);
    const Matrix second = root * Matrix::Translation(0, 2, 0) *
                          Matrix::RotationQuaternion({0, 0, std::sqrt(0.5f), std::sqrt(0.5f)});
    const Matrix third = second * Matrix::Translation(0, 3, 0);
    const Matrix fourth = root * Matrix::Translation(0, 0, 4);
    const Matrix* expected[] = {&root, &second, &third, &fourth};
    for (unsigned j = 0; j < 4; ++j) {
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
                EXPECT_NEAR(controller_->BoneTransform(j, 0)[r][c], (*expected[j])[r][c], 1e-5f) << j;
            }
        }
    }
    EXPECT_EQ(&controller_->BoneTransform(std::string("B2"), 0), &controller_->BoneTransform(2, 0));
    const Matrix& unknown = controller_->BoneTransform(std::string("Nope"), 0);
    EXPECT_EQ(unknown[0][3], 0.0f);
    EXPECT_EQ(unknown[0][0], 1.0f);
}

TEST_F(AnimationControllerTest, SamplingPastTheLastKeyHoldsTheLastKey) {
    ClipInstance* walk = clip("Walk");
    walk->NormalizedTime(1.0f);   // frame 30, one past the last key
    EXPECT_NEAR(walk->Translations()[0].x, 29.0f, 1e-4f);
    walk->Frame(1000.0f);
    EXPECT_NEAR(walk->Translations()[0].x, 29.0f, 1e-4f);
    walk->Frame(3.0f);             // backwards again: the search restarts from the first key
    EXPECT_NEAR(walk->Translations()[0].x, 3.0f, 1e-4f);
}

TEST_F(AnimationControllerTest, LoopingClipOfOneFrameStaysOnItsFrame) {
    ClipInstance* single = clip("Single");
    single->Play(true);
    controller_->Update(100.0f);
    EXPECT_EQ(single->Frame(), 0.0f);
    EXPECT_NEAR(x(0), 7.0f, 1e-4f);
}

TEST(ModelAnimationTest, ModelWithoutSkeletonsMakesNoController) {
    Model model(nullptr, nullptr);
    ASSERT_TRUE(Talvek::Test::LoadModelImage(model, Talvek::Test::MakeModelImage({}, {})));
    AnimationController* controller = nullptr;
    model.CreateAnimationController(controller);
    EXPECT_EQ(controller, nullptr);
}

}  // namespace
}  // namespace Talvek
