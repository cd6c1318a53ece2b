#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <map>

#include "engine/foundation/data/DataLocation.h"
#include "game/gestures/GestureRecognizer.h"
#include "tests/game/gestures/GestureHandStrokes.h"
#include "tests/game/gestures/GestureStrokes.h"
#include "tests/support/TestPaths.h"

namespace Quillmoor {
namespace {

using Talvek::Vector2;
using TestStrokes::StrokeShape;
using TestStrokes::StrokeShapes;
using TestStrokes::MakeStroke;
using TestStrokes::StrokeStyle;

constexpr unsigned ALL_CASTING = 2 | 4 | 8 | 16;

class GestureRecognizerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Talvek::DataLocation::Init());
        ASSERT_TRUE(Talvek::DataLocation::AddLocation(Talvek::Test::DataDir()));
        ASSERT_TRUE(settings_.Load());
        recognizer_.Init(&settings_);
        recognizer_.enabledKinds = ALL_CASTING;
    }
    void TearDown() override { Talvek::DataLocation::Deinit(); }

    // Submits the stroke and runs the frames' steps until its result comes out; the number of
    // steps it took in steps.
    GestureResult recognise(const GesturePoints& stroke, int* steps = nullptr) {
        EXPECT_TRUE(recognizer_.Submit(stroke));
        GestureResult result;
        for (int step = 1; step <= 12; ++step) {
            recognizer_.RunStep();
            if (recognizer_.PopResult(result)) {
                if (steps != nullptr) {
                    *steps = step;
                }
                return result;
            }
        }
        ADD_FAILURE() << "no result";
        return result;
    }

    GestureSettings settings_;
    GestureRecognizer recognizer_;
};

TEST_F(GestureRecognizerTest, TheShippedSettingsListEveryTemplateWithItsPoints) {
    EXPECT_EQ(settings_.templateFolder, "Murnwel/Templates/");
    const std::map<std::string, std::pair<int, unsigned>> expected = {
        {"Line.gst", {0, 2}},
        {"Lightning.gst", {1, 8}},
        {"LightningMirrored.gst", {1, 8}},
        {"LightningNarrow.gst", {1, 8}},
        {"LightningNarrowMirrored.gst", {1, 8}},
        {"Triangle.gst", {2, 4}},
        {"TriangleTiltedLeft.gst", {2, 4}},
        {"TriangleTiltedRight.gst", {2, 4}},
        {"TriangleNarrow.gst", {2, 4}},
        {"Circle.gst", {3, 30}},
        {"CircleNarrow.gst", {3, 30}},
        {"Vee.gst", {4, 16}},
        {"VeeNarrow.gst", {4, 16}}};
    ASSERT_EQ(settings_.templates.size(), expected.size());
    for (const GestureTemplate& t : settings_.templates) {
        SCOPED_TRACE(t.name);
        ASSERT_TRUE(expected.count(t.name));
        EXPECT_EQ(t.kind, expected.at(t.name).first);
        EXPECT_EQ(t.kindMask, expected.at(t.name).second);
        EXPECT_GE(t.points.size(), 16u);
    }
}

// Clean strokes of every shape at several sizes, places, directions and rotations; closed
// shapes are not rotated by the recogniser, so they keep to small tilts.
TEST_F(GestureRecognizerTest, CleanStrokesOfEveryShapeGiveTheirKindAfterThreeSteps) {
    const float sizes[] = {0.3f, 0.6f, 0.9f};
    const Vector2 centres[] = {{0, 0}, {-0.4f, 0.3f}, {0.35f, -0.3f}};
    const float openTilts[] = {-35, 0, 20, 60};
    const float closedTilts[] = {-8, 0, 8};
    for (const StrokeShape& shape : StrokeShapes()) {
        for (float size : sizes) {
            for (const Vector2& centre : centres) {
                for (bool reversed : {false, true}) {
                    const float* tilts = shape.closed ? closedTilts : openTilts;
                    const size_t tiltCount = shape.closed ? 3 : 4;
                    for (size_t k = 0; k < tiltCount; ++k) {
                        StrokeStyle style;
                        style.size = size;
                        style.centre = centre;
                        style.reversed = reversed;
                        style.degrees = tilts[k];
                        int steps = 0;
                        const GestureResult r = recognise(MakeStroke(shape, style), &steps);
                        SCOPED_TRACE(testing::Message() << shape.name << " size " << size << " at " << centre
                                                        << (reversed ? " reversed" : "") << " tilt " << tilts[k]);
                        EXPECT_TRUE(r.recognised) << "score " << r.score;
                        EXPECT_EQ(r.kind, shape.kind) << "score " << r.score;
                        EXPECT_EQ(steps, 3);
                        EXPECT_EQ((r.flags & GestureResult::CLOSED) != 0, shape.closed);
                    }
                }
            }
        }
    }
}

// Seeded noisy strokes: the rate at which each shape gives its own kind, and the rate at
// which it is taken for another kind that casts.
TEST_F(GestureRecognizerTest, NoisyStrokesAreRecognisedAtLeastNineTimesInTen) {
    Talvek::Random random(30);
    const int perShape = 200;
    std::map<unsigned, std::pair<int, int>> byKind;   // kind: (right, taken for another caster)
    std::map<unsigned, int> countByKind;
    for (const StrokeShape& shape : StrokeShapes()) {
        int right = 0, wrong = 0;
        for (int i = 0; i < perShape; ++i) {
            StrokeStyle style;
            style.size = TestStrokes::uniform(random, 0.3f, 0.9f);
            style.centre = Vector2(TestStrokes::uniform(random, -0.3f, 0.3f), TestStrokes::uniform(random, -0.3f, 0.3f));
            style.degrees = shape.closed ? TestStrokes::uniform(random, -8, 8) : TestStrokes::uniform(random, -40, 40);
            style.reversed = random.Next() % 2 == 0;
            style.spacing = 0.055f;
            style.jitter = 0.012f;
            style.unevenSpacing = 0.02f;
            switch (i % 4) {
            case 1: style.overshoot = TestStrokes::uniform(random, 0.05f, 0.15f); break;
            case 2: style.loopRadius = 0.03f; break;
            default: break;
            }
            const GestureResult r = recognise(MakeStroke(shape, style, &random));
            if (r.recognised && r.kind == shape.kind) {
                ++right;
            } else if (r.recognised && r.kind != GestureShapeOnly && r.kind != shape.kind) {
                ++wrong;
            }
        }
        std::printf("[ rate     ] %-17s %5.1f %% right, %4.1f %% taken for another casting kind\n", shape.name,
                    100.0 * right / perShape, 100.0 * wrong / perShape);
        byKind[shape.kind].first += right;
        byKind[shape.kind].second += wrong;
        countByKind[shape.kind] += perShape;
    }
    for (const auto& [kind, counts] : byKind) {
        SCOPED_TRACE(testing::Message() << "kind " << kind);
        EXPECT_GE(counts.first, countByKind[kind] * 9 / 10);
        EXPECT_LT(counts.second * 50, countByKind[kind]);
    }
}

// Strokes drawn as a hand draws them (see GestureHandStrokes.h): every casting kind is
// recognised at least 95 times in 100 and taken for another casting kind less than once in
// 100; a circle is never taken for a spell more often than that.
TEST_F(GestureRecognizerTest, HandDrawnStrokesGiveTheirKindAtLeast95TimesIn100) {
    const int perShape = 150;
    struct Tally {
        int strokes = 0, right = 0, wrong = 0;
    };
    std::map<unsigned, Tally> byKind;
    std::map<std::string, Tally> byShape;
    for (const TestStrokes::HandStroke& stroke : TestStrokes::HandStrokeSet(58, perShape)) {
        const unsigned kind = stroke.shape->kind;
        const GestureResult r = recognise(stroke.points);
        const bool right = r.recognised && r.kind == kind;
        const bool wrong = r.recognised && r.kind != kind && r.kind != GestureShapeOnly;
        for (Tally* tally : {&byKind[kind], &byShape[stroke.shape->name]}) {
            ++tally->strokes;
            tally->right += right ? 1 : 0;
            tally->wrong += wrong ? 1 : 0;
        }
        if (!right && (kind != GestureShapeOnly || wrong)) {
            std::printf("[ missed   ] %-17s as %u (%s, score %.2f): size %.2f aspect %.2f tilt %.0f spacing %.3f "
                        "jitter %.3f lead-in %.2f run-on %.2f%s, %zu points, flags %x\n",
                        stroke.shape->name, r.kind, r.recognised ? "recognised" : "unrecognised", r.score,
                        stroke.size, stroke.aspect, stroke.degrees, stroke.spacing, stroke.jitter, stroke.leadIn,
                        stroke.runOn, stroke.reversed ? " reversed" : "", stroke.points.size(), r.flags);
        }
    }
    for (const auto& [name, t] : byShape) {
        std::printf("[ rate     ] %-17s %5.1f %% right, %4.1f %% taken for another casting kind (%d strokes)\n",
                    name.c_str(), 100.0 * t.right / t.strokes, 100.0 * t.wrong / t.strokes, t.strokes);
    }
    for (const auto& [kind, t] : byKind) {
        SCOPED_TRACE(testing::Message() << "kind " << kind);
        if (kind != GestureShapeOnly) {
            EXPECT_GE(t.right * 100, t.strokes * 95);
        }
        EXPECT_LT(t.wrong * 100, t.strokes);
    }
}

// The last point goes when its segment is short, and strokes that cannot be judged are refused.
TEST_F(GestureRecognizerTest, SubmitDropsAShortLastSegmentAndRefusesStrokesItCannotJudge) {
    struct Case {
        const char* name;
        GesturePoints points;
        bool accepted;
        size_t kept;
    };
    const Case cases[] = {
        {"short last segment dropped", {{0, 0}, {0.2f, 0}, {0.4f, 0.1f}, {0.6f, 0}, {0.61f, 0}}, true, 4},
        {"long last segment kept", {{0, 0}, {0.2f, 0}, {0.4f, 0.1f}, {0.6f, 0}, {0.9f, 0}}, true, 5},
        {"drop leaves too few", {{0, 0}, {0.2f, 0}, {0.4f, 0.1f}, {0.41f, 0.1f}}, false, 0},
        {"below the minimum", {{0, 0}, {0.5f, 0}, {1, 0}}, false, 0},
        {"all on one spot", {{0.3f, 0.3f}, {0.3f, 0.3f}, {0.3f, 0.3f}, {0.3f, 0.3f}, {0.3f, 0.3f}}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GestureRecognizer fresh;
        fresh.Init(&settings_);
        EXPECT_EQ(fresh.Submit(c.points), c.accepted);
        EXPECT_EQ(fresh.CurrentStroke().size(), c.kept);
    }
    // Two points pass a minimum of 2 but give no turn to measure; three do.
    settings_.minimumPoints = 2;
    GestureRecognizer lenient;
    lenient.Init(&settings_);
    EXPECT_FALSE(lenient.Submit({{0, 0}, {1, 0}}));
    EXPECT_TRUE(lenient.Submit({{0, 0}, {0.5f, 0}, {1, 0}}));
    // Without settings nothing is queued, so nothing piles up unjudged.
    GestureRecognizer uninitialised;
    EXPECT_FALSE(uninitialised.Submit({{0, 0}, {0.5f, 0.2f}, {1, 0}, {1.5f, 0.3f}}));
}

TEST_F(GestureRecognizerTest, ATriangleDrawnOnPastItsStartIsTrimmedAndJudgedClosed) {
    const StrokeShape& triangle = StrokeShapes()[3];
    ASSERT_STREQ(triangle.name, "triangle");
    StrokeShape overdrawn = triangle;
    // On along the first side for a third of its length.
    overdrawn.corners.push_back(triangle.corners[0] + (triangle.corners[1] - triangle.corners[0]) * 0.35f);
    overdrawn.closed = false;
    int steps = 0;
    const GestureResult r = recognise(MakeStroke(overdrawn, StrokeStyle()), &steps);
    EXPECT_EQ(steps, 5);   // normalise, analyse and trim, then the three steps again
    EXPECT_TRUE(r.flags & GestureResult::CLOSED);
    EXPECT_TRUE(r.recognised);
    EXPECT_EQ(r.kind, GestureEntangle);
}

TEST_F(GestureRecognizerTest, WithNoKindEnabledNothingTakesPart) {
    recognizer_.enabledKinds = 0;
    const GestureResult r = recognise(MakeStroke(StrokeShapes()[0], StrokeStyle()));
    EXPECT_EQ(r.kind, 0u);
    EXPECT_EQ(r.score, FLT_MAX);
    EXPECT_FALSE(r.recognised);
}

TEST_F(GestureRecognizerTest, OnEqualScoresTheEarlierTemplateWins) {
    GestureTemplate line = settings_.templates[0];
    ASSERT_EQ(line.name, "Line.gst");
    GestureTemplate copy = line;
    copy.kind = 7;
    settings_.templates = {copy, line};
    EXPECT_EQ(recognise(MakeStroke(StrokeShapes()[0], StrokeStyle())).kind, 7u);
    settings_.templates = {line, copy};
    EXPECT_EQ(recognise(MakeStroke(StrokeShapes()[0], StrokeStyle())).kind, 0u);
}

TEST_F(GestureRecognizerTest, StrokesQueuedTogetherComeOutInOrderOneAfterTheOther) {
    const StrokeShape& line = StrokeShapes()[0];
    const StrokeShape& vee = StrokeShapes()[5];
    ASSERT_TRUE(recognizer_.Submit(MakeStroke(line, StrokeStyle())));
    recognizer_.RunStep();
    ASSERT_TRUE(recognizer_.Submit(MakeStroke(vee, StrokeStyle())));
    std::vector<std::pair<int, unsigned>> results;
    for (int frame = 1; frame <= 8; ++frame) {
        GestureResult r;
        if (frame > 1) {
            recognizer_.RunStep();
        }
        while (recognizer_.PopResult(r)) {
            results.emplace_back(frame, r.kind);
        }
    }
    const std::vector<std::pair<int, unsigned>> expected = {{3, GestureSlash}, {6, GestureTeleport}};
    EXPECT_EQ(results, expected);
    EXPECT_EQ(recognizer_.CurrentState(), GestureRecognizer::Idle);
    EXPECT_FALSE(recognizer_.HasStep());
}

// Settings that make no sense (zero angles, a head past the end, no closure) still give
// finite results and read nothing past the stroke.
TEST_F(GestureRecognizerTest, DegenerateSettingsGiveFiniteResults) {
    GestureSettings odd = settings_;
    odd.angleA = odd.angleB = odd.angleC = 0;
    odd.headFraction = 5.0f;
    odd.closureDistance = 0;
    odd.exponent = 0;
    odd.templates[0].divisor = 0;
    GestureRecognizer recognizer;
    recognizer.Init(&odd);
    for (const StrokeShape& shape : StrokeShapes()) {
        ASSERT_TRUE(recognizer.Submit(MakeStroke(shape, StrokeStyle())));
        GestureResult r;
        for (int step = 0; step < 12 && !recognizer.PopResult(r); ++step) {
            recognizer.RunStep();
        }
        SCOPED_TRACE(shape.name);
        EXPECT_TRUE(std::isfinite(r.measureA) && std::isfinite(r.measureB));
        EXPECT_FALSE(std::isnan(r.score));
    }
}

}  // namespace
}  // namespace Quillmoor
