#include "tools/bakers/GestureTemplateBaker.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "game/gestures/GestureRecognizer.h"
#include "game/gestures/GestureSettings.h"

namespace Talvek::Bake {
namespace {

using Quillmoor::GesturePoints;

// The polyline resampled into count points evenly spaced along its length, ends kept.
GesturePoints resample(const GesturePoints& raw, unsigned count) {
    std::vector<float> at(raw.size(), 0.0f);
    for (size_t i = 1; i < raw.size(); ++i) {
        at[i] = at[i - 1] + std::sqrt((raw[i] - raw[i - 1]).LengthSquared());
    }
    const float total = at.back();
    GesturePoints points;
    size_t segment = 0;
    for (unsigned k = 0; k < count; ++k) {
        const float distance = total * static_cast<float>(k) / static_cast<float>(count - 1);
        while (segment + 2 < raw.size() && at[segment + 1] < distance) {
            ++segment;
        }
        const float length = at[segment + 1] - at[segment];
        const float f = length > 0.0f ? std::min(1.0f, (distance - at[segment]) / length) : 0.0f;
        points.push_back(raw[segment] + (raw[segment + 1] - raw[segment]) * f);
    }
    return points;
}

bool readSettings(const BakeSource& source, Quillmoor::GestureSettings& settings) {
    const auto path = std::filesystem::path(source.Path()).parent_path().parent_path() / "Settings.mwv";
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return source.Fail("Settings", "cannot read " + path.string());
    }
    std::stringstream text;
    text << file.rdbuf();
    (void)settings.ReadSettings(text.str());   // the template list does not matter here
    return true;
}

}  // namespace

bool BakeGestureTemplate(const BakeSource& source, std::string& out) {
    const FileObjectSubNode& root = source.Root();
    float kind = 0, divisor = 0;
    uint32_t mask = 0, samples = 32;
    bool closed = false;
    std::vector<float> raw;
    if (!source.Number(root, "", "Kind", kind, true) || !source.Number(root, "", "Divisor", divisor, true) ||
        !source.Unsigned(root, "", "Mask", mask, true) || !source.Flag(root, "", "Closed", closed) ||
        !source.Unsigned(root, "", "Samples", samples) || !source.NumberList(root, "", "Points", raw)) {
        return false;
    }
    if (raw.size() < 4 || raw.size() % 2 != 0) {
        return source.Fail("Points", "needs at least two points as x, y pairs");
    }
    if (samples < 3 || samples > 1000) {
        return source.Fail("Samples", "must lie within 3..1000");
    }
    if (!(divisor > 0.0f)) {
        return source.Fail("Divisor", "must be above 0");
    }
    GesturePoints points;
    for (size_t i = 0; i < raw.size(); i += 2) {
        points.emplace_back(raw[i], raw[i + 1]);
    }
    Quillmoor::GestureSettings settings;
    if (!readSettings(source, settings)) {
        return false;
    }
    Quillmoor::GestureRecognizer recognizer;
    recognizer.Init(&settings);
    // Submit drops a last point that lies within the sample distance of the one before it,
    // as a mouse's final jitter: the end point goes in twice, so that the copy is the one
    // dropped and the template keeps every resampled point.
    GesturePoints resampled = resample(points, samples);
    if (settings.sampleDistance > 0.0f) {
        resampled.push_back(resampled.back());
    }
    if (!recognizer.Submit(resampled)) {
        return source.Fail("Points", "the recogniser refuses the shape (too few points, or no extent)");
    }
    // Normalise and measure; the match step is left out.
    for (int guard = 0; guard < 16 && recognizer.CurrentStep() != Quillmoor::GestureRecognizer::MatchStep; ++guard) {
        recognizer.RunStep();
    }
    const Quillmoor::GestureResult& measured = recognizer.CurrentResult();
    if (((measured.flags & Quillmoor::GestureResult::CLOSED) != 0) != closed) {
        return source.Fail("Closed", closed ? "the points do not end near their start"
                                            : "the points end near their start");
    }
    char line[96];
    std::string text;
    std::snprintf(line, sizeof line, "%d\n%.6g\n%.6g\n%.6g\n%d\n%u\n#Samples\n", static_cast<int>(kind), divisor,
                  measured.measureA, measured.measureB, closed ? 1 : 0, mask);
    text += line;
    for (const Vector2& p : recognizer.CurrentStroke()) {
        std::snprintf(line, sizeof line, "%.6f %.6f\n", p.x, p.y);
        text += line;
    }
    out = text;
    return true;
}

}  // namespace Talvek::Bake
