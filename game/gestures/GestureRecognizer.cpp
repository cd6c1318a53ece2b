/*
 * Turns a queue of strokes into a queue of results, working on the front stroke in place. Submit
 * trims and queues a stroke, and RunStep takes it through normalize_, analyze_ and match_, one per
 * call; each of them sets step_ for the next call. analyze_ may cut a loop out of the stroke and
 * send it back to normalize_ once. current_ gathers flags, measures and score on the way until
 * match_ files it. Init has to come first, as Submit refuses strokes without settings.
 */
#include "game/gestures/GestureRecognizer.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace Quillmoor {

using Talvek::Vector2;

namespace {

constexpr float DEGREES_TO_RADIANS = 3.14159265358979f / 180.0f;

float clamp01(float x) { return std::clamp(x, 0.0f, 1.0f); }

// x / width clamped to 0..1; a ramp of no width is a step at 0, so bad settings give no NaN.
float ramp(float x, float width) { return width > 0.0f ? clamp01(x / width) : (x > 0.0f ? 1.0f : 0.0f); }

// The unit vector along v, or (0, 0) for a zero vector.
Vector2 unit(const Vector2& v) {
    const float length = std::sqrt(v.LengthSquared());
    return length > 0.0f ? v / length : Vector2();
}

struct Box {
    Vector2 low{FLT_MAX, FLT_MAX};
    Vector2 high{-FLT_MAX, -FLT_MAX};

    explicit Box(const GesturePoints& points) {
        for (const Vector2& p : points) {
            low = Vector2(std::min(low.x, p.x), std::min(low.y, p.y));
            high = Vector2(std::max(high.x, p.x), std::max(high.y, p.y));
        }
    }
    Vector2 Centre() const { return (low + high) * 0.5f; }
    bool Wide() const { return high.x - low.x > high.y - low.y; }
    // 1 / the longer side; 0 for a box of no size.
    float Scale() const {
        const float side = Wide() ? high.x - low.x : high.y - low.y;
        return side > 0.0f ? 1.0f / side : 0.0f;
    }
};

bool allOnOneSpot(const GesturePoints& points) {
    return std::all_of(points.begin(), points.end(), [&](const Vector2& p) { return p.x == points[0].x && p.y == points[0].y; });
}

// Whether some point of points[0 .. end) lies within radius² of q.
bool anyNear(const GesturePoints& points, long end, const Vector2& q, float radiusSquared) {
    end = std::min<long>(end, static_cast<long>(points.size()));
    for (long j = 0; j < end; ++j) {
        if ((q - points[j]).LengthSquared() < radiusSquared) {
            return true;
        }
    }
    return false;
}

// floor or ceil of a count-sized float, brought into 0..limit (NaN gives 0).
long countIn(float value, long limit) {
    if (!(value > 0.0f)) {
        return 0;
    }
    return value >= static_cast<float>(limit) ? limit : static_cast<long>(value);
}

}  // namespace

// Strokes already queued wait for the next accepted Submit, which finds the state Idle and starts
// the first step on the oldest of them.
void GestureRecognizer::Init(const GestureSettings* settings) {
    settings_ = settings;
    state_ = Idle;
    step_ = NoStep;
}

bool GestureRecognizer::Submit(const GesturePoints& points) {
    // Nothing is ever worked on before the settings were read, so nothing is queued either.
    if (state_ == Uninitialised || settings_ == nullptr) {
        return false;
    }
    GesturePoints stroke = points;
    const size_t minimum = static_cast<size_t>(std::max(settings_->minimumPoints, 0));
    // Drops the last sample when it almost repeats the one before. sampleDistance is compared with
    // a squared length, so 0.0001 means a distance of 0.01. The count is tested again below: with
    // a minimum of 10, a stroke of 10 points that loses one is refused.
    if (stroke.size() >= minimum && stroke.size() >= 2 &&
        (stroke.back() - stroke[stroke.size() - 2]).LengthSquared() < settings_->sampleDistance) {
        stroke.pop_back();
    }
    // The steps need two neighbours around a turn and a stroke with some extent.
    if (stroke.size() < minimum || stroke.size() < 3 || allOnOneSpot(stroke)) {
        return false;
    }
    if (state_ == Idle) {
        step_ = NormalizeStep;
    }
    pending_.push_back(std::move(stroke));
    state_ = Busy;
    return true;
}

bool GestureRecognizer::PopResult(GestureResult& out) {
    if (results_.empty()) {
        return false;
    }
    out = results_.front();
    results_.pop_front();
    return true;
}

const GesturePoints& GestureRecognizer::CurrentStroke() const {
    static const GesturePoints none;
    return pending_.empty() ? none : pending_.front();
}

void GestureRecognizer::RunStep() {
    if (pending_.empty()) {
        step_ = NoStep;
        return;
    }
    switch (step_) {
    case NormalizeStep: normalize_(); break;
    case AnalyzeStep: analyze_(); break;
    case MatchStep: match_(); break;
    case NoStep: break;
    }
}

void GestureRecognizer::normalize_() {
    GesturePoints& p = pending_.front();
    const size_t n = p.size();
    // Keeps the points as they came in, so that analyze_ can cut a loop from them before any
    // rotation or scaling.
    working_ = p;
    current_ = GestureResult();

    Box box(p);
    const Vector2 chord = p[n - 1] - p[0];
    float scale = box.Scale();

    const Vector2 perpendicular = unit(Vector2(-chord.y, chord.x));
    Vector2 centroid;
    for (const Vector2& q : p) {
        centroid += q;
    }
    centroid /= static_cast<float>(n);
    // The largest offset of the inner points from a line through the centroid along the chord. A
    // chord of 0.4 and a deviation of 0.02 give 0.05; the stroke is straight if straightnessRatio
    // is above that.
    float deviation = 0.0f;
    for (size_t i = 1; i + 1 < n; ++i) {
        deviation = std::max(deviation, std::fabs((p[i] - centroid).Dot(perpendicular)));
    }
    const float chordLength = std::sqrt(chord.LengthSquared());
    if (chordLength > 0.0f && settings_->straightnessRatio > deviation / chordLength) {
        current_.flags |= GestureResult::STRAIGHT;
    }

    const float closure = settings_->closureDistance;
    // The gap between the ends is measured in longer sides of the box, so size does not matter: a
    // gap of 0.1 in a box 0.4 wide is 0.25. Coinciding ends never get in here, which keeps 0 / 0
    // out of the division below; a vertical chord gives an infinity, whose arctangent is a right
    // angle.
    if ((chord * scale).LengthSquared() > closure * closure) {
        // Makes the chord horizontal without fixing its direction.
        const float angle = -std::atan(chord.y / chord.x);
        const float c = std::cos(angle), s = std::sin(angle);
        for (Vector2& q : p) {
            q = Vector2(q.x * c - q.y * s, q.x * s + q.y * c);
        }
        box = Box(p);
        scale = box.Scale();
    } else {
        current_.flags |= GestureResult::CLOSED;
    }
    if (box.Wide()) {
        current_.flags |= GestureResult::WIDE;
    }
    // The centre goes to (0.5, 0.5) and the longer side to 0..1 with the proportions kept: a box
    // of 0.4 by 0.2 becomes 0..1 by 0.25..0.75.
    const Vector2 centre = box.Centre();
    for (Vector2& q : p) {
        q = Vector2((q.x - centre.x) * scale + 0.5f, (q.y - centre.y) * scale + 0.5f);
    }
    step_ = AnalyzeStep;
}

// Splits the turn at point i, which needs a neighbour on both sides, between the two measures.
// With angles A, B and C of 20, 60 and 100 degrees, b is 40 and c is 60: a turn of 40 adds 0.5 to
// each measure, a turn of 70 adds nothing to measureA and 1.5 to measureB.
void GestureRecognizer::accumulateTurn_(const GesturePoints& p, size_t i) {
    const Vector2 in = unit(p[i] - p[i - 1]);
    const Vector2 out = unit(p[i + 1] - p[i]);
    // A neighbour on the same spot gives no direction: that point does not turn.
    const float t = (in.LengthSquared() == 0.0f || out.LengthSquared() == 0.0f)
                        ? 0.0f
                        : std::acos(std::clamp(in.Dot(out), -1.0f, 1.0f));
    const float a = settings_->angleA * DEGREES_TO_RADIANS;
    const float b = settings_->angleB * DEGREES_TO_RADIANS - a;
    const float c = settings_->angleC * DEGREES_TO_RADIANS - b;
    float d = ramp(t, a);
    const float e = ramp(t - a, b);
    const float f = ramp(t - b, c);
    if (e != 0.0f) {
        d = clamp01(d - e);
    }
    current_.measureA += d;
    current_.measureB += e + f;
}

void GestureRecognizer::analyze_() {
    GesturePoints& p = pending_.front();
    const long n = static_cast<long>(p.size());
    const float fraction = settings_->headFraction;
    const float closureSquared = settings_->closureDistance * settings_->closureDistance;
    // The head covers at least two points and leaves the last one out of it.
    const long head = std::min(std::max(2L, countIn(std::ceil(static_cast<float>(n) * fraction), n)), n - 1);
    const float a = settings_->angleA * DEGREES_TO_RADIANS;
    const float b = settings_->angleB * DEGREES_TO_RADIANS - a;
    // The sums grow with the number of points, so both are divided by a multiple of the n - 2
    // inner points. measureA and its divisor are raised to the exponent; measureB stays linear.
    const float normA = std::pow(static_cast<float>(n - 2) * a, settings_->exponent);
    const float normB = static_cast<float>(n - 2) * b;

    for (long i = 1; i < head; ++i) {
        accumulateTurn_(p, static_cast<size_t>(i));
    }
    unsigned& flags = current_.flags;
    long loop = 0;
    for (long i = head; i <= n - 2; ++i) {
        accumulateTurn_(p, static_cast<size_t>(i));
        if (loop == 0) {
            // The stretch that counts as the beginning grows with i: at a fraction of 0.25, point
            // 20 is compared with points 0 to 4.
            const long end = countIn(std::floor(static_cast<float>(i) * fraction), n);
            if (anyNear(p, end, p[i], closureSquared)) {
                flags |= GestureResult::LOOP | GestureResult::RETRACE;
                loop = i;
            }
        } else if (i != loop && (flags & GestureResult::RETRACE) && !anyNear(p, loop - 2, p[i], closureSquared)) {
            // One later point away from the stretch before the loop is enough. The flag cannot
            // come back in this pass, as loop is already set; LOOP stays.
            flags &= ~GestureResult::RETRACE;
        }
    }
    if ((flags & GestureResult::RETRACE) && !anyNear(p, n - head, p[n - 1], closureSquared)) {
        flags &= ~GestureResult::RETRACE;
    }
    if ((flags & GestureResult::RETRACE) && !(flags & (GestureResult::CLOSED | GestureResult::STRAIGHT)) &&
        n - loop >= 2) {
        // A loop drawn on over its own beginning: close it on its start point and start over.
        working_[static_cast<size_t>(loop + 1)] = working_[0];
        working_.resize(static_cast<size_t>(loop + 2));
        // Puts the cut stroke back at the front of the queue. Its ends now coincide, so normalize_
        // marks it CLOSED and the test above fails on the second pass: a stroke is cut at most
        // once.
        p = working_;
        step_ = NormalizeStep;
        return;
    }
    if (flags & GestureResult::STRAIGHT) {
        flags &= ~GestureResult::RETRACE;
    }
    const float measureA = std::pow(current_.measureA, settings_->exponent);
    current_.measureA = normA > 0.0f ? clamp01(measureA / normA) : 0.0f;
    current_.measureB = normB > 0.0f ? clamp01(current_.measureB / normB) : 0.0f;
    if (current_.measureA > settings_->measureThreshold) {
        flags |= GestureResult::MEASURE_A_HIGH;
    }
    if (current_.measureB > settings_->measureThreshold) {
        flags |= GestureResult::MEASURE_B_HIGH;
    }
    step_ = MatchStep;
}

// Distances below errorFloor cost nothing, which also keeps a negative base out of pow. With a
// floor of 0.02, a scale of 10 and an exponent of 2, a distance of 0.12 costs 1.
float GestureRecognizer::cost_(float distance) const {
    if (distance < settings_->errorFloor) {
        return 0.0f;
    }
    const float x = (distance - settings_->errorFloor) * settings_->errorScale;
    // The shipped exponent is 2; pow is many times slower than the product.
    return settings_->exponent == 2.0f ? x * x : std::pow(x, settings_->exponent);
}

float GestureRecognizer::PointToPolyline(const Vector2& q, const Vector2* line, size_t count) {
    if (count < 2) {
        return FLT_MAX;
    }
    // The nearest segment is found by squared distance; one root is taken at the end.
    float best = FLT_MAX;
    for (size_t k = 0; k + 1 < count; ++k) {
        const Vector2 v = line[k + 1] - line[k];
        const Vector2 w = q - line[k];
        // Compared with the squared length, so finding the nearest part needs no division. For q
        // (3, 4) and a segment from (0, 0) to (10, 0), t is 30 of 100, across is -40 and d is 1600
        // / 100 = 16, a distance of 4.
        const float t = w.Dot(v);
        const float lengthSquared = v.LengthSquared();
        float d;
        if (t < 0.0f) {
            d = w.LengthSquared();
        } else if (t > lengthSquared) {
            d = (q - line[k + 1]).LengthSquared();
        } else {
            const float across = w.Dot(Vector2(v.y, -v.x));
            d = lengthSquared > 0.0f ? across * across / lengthSquared : 0.0f;
        }
        best = std::min(best, d);
    }
    return std::sqrt(best);
}

void GestureRecognizer::match_() {
    const GesturePoints& stroke = pending_.front();
    const float tolerance = settings_->measureTolerance;
    for (const GestureTemplate& candidate : settings_->templates) {
        if ((candidate.kindMask & enabledKinds) == 0) {
            continue;
        }
        // The points of the side that has more are measured against the polyline of the other; at
        // equal counts the template is measured against the stroke.
        const bool strokeLonger = stroke.size() > candidate.points.size();
        const GesturePoints& longer = strokeLonger ? stroke : candidate.points;
        const GesturePoints& shorter = strokeLonger ? candidate.points : stroke;
        // A template without a segment never matches.
        if (shorter.size() < 2) {
            continue;
        }
        const float ratio = static_cast<float>(longer.size()) / static_cast<float>(shorter.size());
        const float g = ratio < 1.0f ? 1.0f : std::min(ratio, 2.0f * (tolerance + 1.0f));
        if ((candidate.closed & 1) != ((current_.flags & GestureResult::CLOSED) ? 1 : 0)) {
            continue;
        }
        // Very uneven counts get a wider tolerance. With a tolerance of 0.1 and an exponent of 2,
        // 60 points against 20 give g = 2.2, the cap, and allow 0.22; 30 against 20 give 1.5 and
        // allow 0.1.
        const float allowed = g > settings_->exponent ? tolerance * g : tolerance;
        if (std::fabs(current_.measureA - candidate.measureA) > allowed ||
            std::fabs(current_.measureB - candidate.measureB) > allowed) {
            continue;
        }
        float sum = 0.0f;
        for (const Vector2& q : longer) {
            sum += cost_(PointToPolyline(q, shorter.data(), shorter.size()));
        }
        const float s = sum / candidate.divisor;
        if (std::isnan(s)) {
            continue;
        }
        // Tested before score is lowered and strictly, so the earlier of two equal templates keeps
        // its kind.
        if (current_.score > s) {
            current_.kind = static_cast<unsigned>(candidate.kind);
        }
        current_.score = std::min(current_.score, s);
        if (s < 1.0f) {
            current_.recognised = true;
        }
    }
    // A stroke that no template fits still yields a result, with recognised false. The reference
    // stroke ends with the pop below.
    results_.push_back(current_);
    pending_.pop_front();
    if (!pending_.empty()) {
        step_ = NormalizeStep;
        state_ = Busy;
    } else {
        step_ = NoStep;
        state_ = Idle;
    }
}

}  // namespace Quillmoor
