// Synthetic mouse strokes for the gesture tests: a shape's corner polyline placed on screen at
// a size, position and rotation, walked the way the capture fixes points (one every spacing
// along the path, the end point last), with seeded noise on request.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "engine/foundation/math/Random.h"
#include "engine/foundation/math/Vector2.h"
#include "game/gestures/GestureRecognizer.h"

namespace Quillmoor::TestStrokes {

using Talvek::Vector2;

struct StrokeShape {
    const char* name;
    unsigned kind;
    std::vector<Vector2> corners;   // about -1..1
    bool closed;
};

inline const std::vector<StrokeShape>& StrokeShapes() {
    static const std::vector<StrokeShape> shapes = [] {
        std::vector<Vector2> circle;
        for (int i = 0; i <= 24; ++i) {
            const float a = 3.14159265f * 0.5f + float(i) / 24.0f * 2.0f * 3.14159265f;
            circle.emplace_back(std::cos(a), std::sin(a));
        }
        return std::vector<StrokeShape>{
            {"line", GestureSlash, {{-1, 0}, {1, 0}}, false},
            {"zig-zag", GestureLightning, {{0, 0.75f}, {-0.3f, -0.125f}, {0.3f, 0.125f}, {0, -0.75f}}, false},
            {"mirrored zig-zag", GestureLightning, {{0, 0.75f}, {0.3f, -0.125f}, {-0.3f, 0.125f}, {0, -0.75f}}, false},
            {"triangle", GestureEntangle, {{0, 0.6f}, {-0.4f, -0.5f}, {0.4f, -0.5f}, {0, 0.6f}}, true},
            {"circle", GestureShapeOnly, circle, true},
            {"V", GestureTeleport, {{-0.5f, 0.5f}, {0, -0.5f}, {0.5f, 0.5f}}, false},
        };
    }();
    return shapes;
}

struct StrokeStyle {
    float size = 0.8f;        // half the shape's extent, in normalised screen units
    Vector2 centre;
    float degrees = 0.0f;     // rotation
    bool reversed = false;
    float spacing = 0.06f;
    // Noise, drawn from the generator when any is on.
    float jitter = 0.0f;          // a smooth wobble of up to this far
    float unevenSpacing = 0.0f;   // spacing varies by up to this
    float overshoot = 0.0f;       // the last segment runs on by this share
    float loopRadius = 0.0f;      // a small curl at the middle corner (or middle) of this radius
};

inline float uniform(Talvek::Random& random, float low, float high) {
    return low + (high - low) * float(random.Next()) / float(Talvek::Random::MAX);
}

// The points the capture fixes walking a path: the start, one every spacing along it (varied
// by up to unevenSpacing when a generator is given), the end point last.
inline GesturePoints WalkPath(const std::vector<Vector2>& path, float spacing, float unevenSpacing,
                              Talvek::Random* random) {
    GesturePoints points{path[0]};
    float toNext = spacing;   // path left before the next fixed point
    for (size_t i = 1; i < path.size(); ++i) {
        const Vector2 d = path[i] - path[i - 1];
        const float length = std::sqrt(d.LengthSquared());
        float at = 0.0f;
        while (length - at >= toNext) {
            at += toNext;
            points.push_back(path[i - 1] + d * (at / length));
            toNext = spacing;
            if (random != nullptr && unevenSpacing > 0.0f) {
                toNext += uniform(*random, -unevenSpacing, unevenSpacing);
            }
        }
        toNext -= length - at;
    }
    points.push_back(path.back());
    return points;
}

// A hand wobbles smoothly: random offsets of up to jitter averaged over neighbouring points,
// plus a pixel of independent noise.
inline void Wobble(GesturePoints& points, float jitter, Talvek::Random& random) {
    std::vector<Vector2> offsets(points.size());
    for (Vector2& o : offsets) {
        o = Vector2(uniform(random, -jitter, jitter), uniform(random, -jitter, jitter));
    }
    for (size_t i = 0; i < points.size(); ++i) {
        const Vector2 before = offsets[i > 0 ? i - 1 : i], after = offsets[i + 1 < offsets.size() ? i + 1 : i];
        const float pixel = 0.002f;
        points[i] += (before + offsets[i] + after) / 3.0f +
                     Vector2(uniform(random, -pixel, pixel), uniform(random, -pixel, pixel));
    }
}

// The stroke as the capture would record it.
inline GesturePoints MakeStroke(const StrokeShape& shape, const StrokeStyle& style, Talvek::Random* random = nullptr) {
    std::vector<Vector2> path = shape.corners;
    if (style.reversed) {
        path = std::vector<Vector2>(shape.corners.rbegin(), shape.corners.rend());
    }
    if (style.overshoot > 0.0f) {
        const Vector2 last = path.back(), before = path[path.size() - 2];
        path.back() = last + (last - before) * style.overshoot;
    }
    const float a = style.degrees * 3.14159265f / 180.0f;
    for (Vector2& p : path) {
        p = Vector2(p.x * std::cos(a) - p.y * std::sin(a), p.x * std::sin(a) + p.y * std::cos(a)) * style.size +
            style.centre;
    }
    if (style.loopRadius > 0.0f) {
        // A curl drawn at the path's middle corner.
        const size_t at = path.size() / 2;
        std::vector<Vector2> curl;
        for (int i = 1; i <= 10; ++i) {
            const float t = float(i) / 10.0f * 2.0f * 3.14159265f;
            curl.push_back(path[at] + Vector2(std::sin(t), 1.0f - std::cos(t)) * style.loopRadius);
        }
        path.insert(path.begin() + long(at) + 1, curl.begin(), curl.end());
    }
    GesturePoints points = WalkPath(path, style.spacing, style.unevenSpacing, random);
    if (random != nullptr && style.jitter > 0.0f) {
        Wobble(points, style.jitter, *random);
    }
    return points;
}

}  // namespace Quillmoor::TestStrokes
