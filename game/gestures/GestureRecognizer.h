// Judges finished mouse strokes against the gesture templates: normalises a stroke into a unit
// frame, measures how it turns, trims overdrawn loops and scores the templates that pass the
// filters. The work of one stroke is spread over three frames, one step a frame; strokes that
// arrive meanwhile wait in a queue. Owned by the gesture manager; update thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "engine/foundation/math/Vector2.h"
#include "game/gestures/GestureSettings.h"

namespace Quillmoor {

// The kind numbers that templates carry and results report.
enum GestureKind : unsigned {
    GestureSlash = 0,
    GestureLightning = 1,
    GestureEntangle = 2,
    GestureShapeOnly = 3,   // recognised, casts nothing
    GestureTeleport = 4,
};

struct GestureResult {
    // Shape flags.
    static constexpr unsigned CLOSED = 0x1, LOOP = 0x2, RETRACE = 0x4, WIDE = 0x8, STRAIGHT = 0x10,
                              MEASURE_A_HIGH = 0x20, MEASURE_B_HIGH = 0x100;

    unsigned kind = 0;
    float score = 3.4028235e38f;
    float measureA = 0.0f;   // gentle-turn measure, 0..1
    float measureB = 0.0f;   // sharp-turn measure, 0..1
    unsigned flags = 0;
    bool recognised = false;
};

using GesturePoints = std::vector<Talvek::Vector2>;

class GestureRecognizer {
public:
    enum State { Uninitialised = 0, Idle = 1, Busy = 2 };
    enum Step { NoStep = 0, NormalizeStep = 1, AnalyzeStep = 2, MatchStep = 3 };

    // Queues a copy of a stroke (normalised screen coordinates); false when refused: before
    // Init, below the minimum points or 3, or all its points on one spot.
    [[nodiscard]] bool Submit(const GesturePoints& points);
    // The oldest finished result, removed from the queue; false when none is ready.
    [[nodiscard]] bool PopResult(GestureResult& out);
    // Makes the recogniser idle over the settings with no step; the queues stay.
    void Init(const GestureSettings* settings);
    // Runs the current step, if any (one per frame).
    void RunStep();

    bool HasStep() const { return step_ != NoStep; }
    Step CurrentStep() const { return step_; }
    State CurrentState() const { return state_; }
    // The stroke being worked on (normalised in place after step 1); empty when none waits.
    const GesturePoints& CurrentStroke() const;
    // The result being built.
    const GestureResult& CurrentResult() const { return current_; }
    size_t PendingCount() const { return pending_.size(); }

    // The distance from q to the polyline; the largest float when it has no segment.
    static float PointToPolyline(const Talvek::Vector2& q, const Talvek::Vector2* line, size_t count);

    unsigned enabledKinds = ~0u;

private:
    void normalize_();
    void analyze_();
    void match_();
    void accumulateTurn_(const GesturePoints& p, size_t i);
    float cost_(float distance) const;

    State state_ = Uninitialised;
    Step step_ = NoStep;
    const GestureSettings* settings_ = nullptr;
    GestureResult current_;
    std::deque<GestureResult> results_;
    std::deque<GesturePoints> pending_;
    GesturePoints working_;
};

}  // namespace Quillmoor
