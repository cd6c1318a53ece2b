// One 80-point stroke through the gesture recogniser's three steps against the shipped
// templates, beside a plain loop over the same point-to-segment distances (the templates the
// match step scores, every point of the longer list against every segment of the shorter).
#include <benchmark/benchmark.h>

#include <cfloat>
#include <cmath>
#include <algorithm>
#include <cstdlib>

#include "engine/foundation/data/DataLocation.h"
#include "game/gestures/GestureRecognizer.h"
#include "game/gestures/GestureSettings.h"

namespace {

using Quillmoor::GesturePoints;
using Talvek::Vector2;

// What both benchmarks share. The scored list points into settings.templates, so the settings must
// not be reloaded or the object copied once this is built.
struct GestureBenchData {
    Quillmoor::GestureSettings settings;
    GesturePoints stroke;
    std::vector<const Quillmoor::GestureTemplate*> scored;

    GestureBenchData() {
        if (!Talvek::DataLocation::Init() || !Talvek::DataLocation::AddLocation(TALVEK_BENCH_DATA_DIR) ||
            !settings.Load()) {
            std::abort();
        }
        // A zig-zag of 80 points with a little wobble.
        const Vector2 corners[] = {{0, 0.75f}, {-0.3f, -0.125f}, {0.3f, 0.125f}, {0, -0.75f}};
        for (int i = 0; i < 80; ++i) {
            const float t = float(i) / 79.0f * 3.0f;
            // t runs from 0 to 3 over the three legs: point 40 has t of about 1.52 and lies 52%
            // along the second. The last point has t = 3, and without the clamp would read past
            // the fourth corner.
            const int s = std::min(int(t), 2);
            const Vector2 p = corners[s] + (corners[s + 1] - corners[s]) * (t - float(s));
            stroke.push_back(p + Vector2(0.004f * std::sin(float(i) * 1.7f), 0.004f * std::cos(float(i) * 2.3f)));
        }
        // The templates the match step scores: those that pass its mask, closure and measure filters.
        Quillmoor::GestureRecognizer recognizer;
        recognizer.Init(&settings);
        (void)recognizer.Submit(stroke);
        // Two of the three steps run, leaving the measures and the processed stroke to read before
        // the match step.
        recognizer.RunStep();
        recognizer.RunStep();
        const Quillmoor::GestureResult& measured = recognizer.CurrentResult();
        const size_t n = recognizer.CurrentStroke().size();
        for (const Quillmoor::GestureTemplate& t : settings.templates) {
            const size_t longer = std::max(n, t.points.size()), shorter = std::min(n, t.points.size());
            const float ratio = float(longer) / float(shorter);
            // The tolerance grows with the mismatch in point counts, up to a cap. With a tolerance
            // of 0.2, 64 points against 32 give a ratio of 2, under the cap of 2.4; an exponent of
            // 1.5 then allows 0.4, but one of 3 allows just 0.2.
            const float g = std::min(ratio, 2.0f * (settings.measureTolerance + 1.0f));
            const float allowed = g > settings.exponent ? settings.measureTolerance * g : settings.measureTolerance;
            if ((t.closed & 1) == ((measured.flags & 1) ? 1 : 0) && std::fabs(measured.measureA - t.measureA) <= allowed &&
                std::fabs(measured.measureB - t.measureB) <= allowed) {
                scored.push_back(&t);
            }
        }
    }
};

// Built on the first call and kept for the run. Both benchmarks call it ahead of their loops, so
// loading is not timed.
GestureBenchData& data() {
    static GestureBenchData d;
    return d;
}

void BM_GestureRecogniseStroke(benchmark::State& state) {
    GestureBenchData& d = data();
    Quillmoor::GestureRecognizer recognizer;
    recognizer.Init(&d.settings);
    Quillmoor::GestureResult result;
    for (auto _ : state) {
        (void)recognizer.Submit(d.stroke);
        // The result is asked for before each step, so the loop runs just as many steps as the
        // recogniser needs to deliver one.
        while (!recognizer.PopResult(result)) {
            recognizer.RunStep();
        }
        benchmark::DoNotOptimize(result);
    }
    state.counters["templates scored"] = double(d.scored.size());
}
BENCHMARK(BM_GestureRecogniseStroke);

// The baseline: the same distances in a plain loop, summed.
void BM_GesturePlainDistances(benchmark::State& state) {
    GestureBenchData& d = data();
    for (auto _ : state) {
        float total = 0.0f;
        for (const Quillmoor::GestureTemplate* t : d.scored) {
            // On equal counts the template is taken as the longer list.
            const bool strokeLonger = d.stroke.size() > t->points.size();
            const GesturePoints& longer = strokeLonger ? d.stroke : t->points;
            const GesturePoints& shorter = strokeLonger ? t->points : d.stroke;
            for (const Vector2& q : longer) {
                float best = FLT_MAX;
                for (size_t k = 0; k + 1 < shorter.size(); ++k) {
                    const Vector2 v = shorter[k + 1] - shorter[k], w = q - shorter[k];
                    const float c = w.Dot(v), vv = v.LengthSquared();
                    // The projection c picks the case: before the start, past the end, or beside
                    // the segment. For (0, 0) to (2, 0) and the point (1, 3), c = 2 lies between 0
                    // and vv = 4, so the distance is |-6| / 2 = 3.
                    const float dist = c < 0 ? std::sqrt(w.LengthSquared())
                                       : c > vv ? std::sqrt((q - shorter[k + 1]).LengthSquared())
                                                : std::fabs(w.Dot(Vector2(v.y, -v.x))) / std::sqrt(vv);
                    best = std::min(best, dist);
                }
                total += best;
            }
        }
        // Marks the sum as used, so the compiler must keep the loops that produce it.
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_GesturePlainDistances);

}  // namespace
