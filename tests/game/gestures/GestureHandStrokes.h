// A seeded set of strokes drawn the way a hand draws them, for judging the shipped gesture
// templates: each shape at a size varied threefold, stretched or squeezed sideways (a hand's
// own proportions, and a wide window that squeezes a drawn shape in normalised units), tilted
// by up to 20 degrees, drawn fast or slowly (fewer or more fixed points), wobbling, with a
// lead-in before the first corner and a run-on past the last. Lightning is drawn from the top,
// as the player is taught; the other shapes start from either end.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/game/gestures/GestureStrokes.h"

namespace Quillmoor::TestStrokes {

struct HandStroke {
    const StrokeShape* shape;
    GesturePoints points;
    // How it was drawn, for the failure messages.
    float size, aspect, degrees, spacing, jitter, leadIn, runOn;
    bool reversed;
};

// The ranges the set draws from.
struct HandRanges {
    float minSize = 0.25f, maxSize = 0.75f;        // half the shape's height
    float minAspect = 0.55f, maxAspect = 1.5f;      // width factor
    float maxDegrees = 20.0f;
    float minSpacing = 0.05f, maxSpacing = 0.12f;   // the capture's distance, or a fast hand's
    float minJitter = 0.004f, maxJitter = 0.015f;
    float maxLeadIn = 0.12f, maxRunOn = 0.15f;      // shares of the first and last side
};

inline HandStroke DrawByHand(const StrokeShape& shape, Talvek::Random& random, const HandRanges& ranges = {}) {
    HandStroke stroke{&shape, {}, 0, 0, 0, 0, 0, 0, 0, false};
    stroke.size = uniform(random, ranges.minSize, ranges.maxSize);
    stroke.aspect = uniform(random, ranges.minAspect, ranges.maxAspect);
    stroke.degrees = uniform(random, -ranges.maxDegrees, ranges.maxDegrees);
    stroke.spacing = uniform(random, ranges.minSpacing, ranges.maxSpacing);
    stroke.jitter = uniform(random, ranges.minJitter, ranges.maxJitter);
    stroke.leadIn = uniform(random, 0.0f, ranges.maxLeadIn);
    stroke.runOn = uniform(random, 0.0f, ranges.maxRunOn);
    stroke.reversed = shape.kind != GestureLightning && random.Next() % 2 == 0;

    std::vector<Vector2> path = shape.corners;
    if (stroke.reversed) {
        path.assign(shape.corners.rbegin(), shape.corners.rend());
    }
    // The lead-in comes from before the first corner along the first side; the run-on carries
    // the last side on.
    const Vector2 first = path[0], second = path[1];
    const Vector2 last = path.back(), beforeLast = path[path.size() - 2];
    path.insert(path.begin(), first - (second - first) * stroke.leadIn);
    path.push_back(last + (last - beforeLast) * stroke.runOn);
    const float a = stroke.degrees * 3.14159265f / 180.0f;
    const Vector2 centre(uniform(random, -0.2f, 0.2f), uniform(random, -0.2f, 0.2f));
    for (Vector2& p : path) {
        const Vector2 q(p.x * stroke.aspect, p.y);
        p = Vector2(q.x * std::cos(a) - q.y * std::sin(a), q.x * std::sin(a) + q.y * std::cos(a)) * stroke.size +
            centre;
    }
    stroke.points = WalkPath(path, stroke.spacing, stroke.spacing * 0.2f, &random);
    Wobble(stroke.points, stroke.jitter, random);
    return stroke;
}

// perShape strokes of every shape, the same for a seed.
inline std::vector<HandStroke> HandStrokeSet(uint32_t seed, int perShape, const HandRanges& ranges = {}) {
    Talvek::Random random(seed);
    std::vector<HandStroke> set;
    for (const StrokeShape& shape : StrokeShapes()) {
        for (int i = 0; i < perShape; ++i) {
            set.push_back(DrawByHand(shape, random, ranges));
        }
    }
    return set;
}

}  // namespace Quillmoor::TestStrokes
