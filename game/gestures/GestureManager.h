// The process-wide recorder of spell gestures: while the right mouse button is held it records
// the stroke in normalised screen coordinates and slows game time to 0.125, on release it hands
// the stroke to the recogniser, and it pairs each recognition result with its stroke for the
// player system, which casts. It owns the recogniser, its settings and the stroke display, and
// can trace one of three tutor shapes by itself for the gesture tutor.
// Created on first use, destroyed at process exit. Threads: the update thread, except the
// display's Snapshot, which a call deferred to the frame handshake runs on the main thread.
#pragma once

#include <array>
#include <deque>
#include <vector>

#include "engine/foundation/math/Color.h"
#include "engine/foundation/math/Vector2.h"
#include "engine/foundation/templates/Singleton.h"
#include "game/gestures/GestureRecognizer.h"
#include "game/gestures/GestureSettings.h"
#include "game/gestures/GestureStrokeDisplay.h"

namespace Talvek {
class SyncPoint;
}

namespace Quillmoor {

class GestureManager : public Talvek::Singleton<GestureManager> {
public:
    static constexpr unsigned MAX_POINTS = 80;
    static constexpr float SLOW_TIME = 0.125f;

    // Starts afresh and loads the settings; false (after Reset) when "Murnwel/Settings.mwv"
    // cannot be read: strokes are still drawn but, unless an earlier Init succeeded, never judged.
    [[nodiscard]] bool Init();
    // Empties the strokes and the awaiting list, clears and unloads the display.
    void Reset();
    // Whether the player may cast now; switching off discards the stroke being drawn (strokes
    // already submitted keep waiting for their results) and restores normal time.
    void SetActive(bool active, bool fadeOverlay);
    // One frame of capture and one recogniser step; nothing at all while game time stands still.
    void Update(float dt);
    // The stroke's length so far, the segment to the cursor included, at most the maximum.
    float CurrentLength() const;
    // The oldest finished result and the stroke it belongs to (left as passed when none waits);
    // false when no result is ready. Recolours the ribbon and hands it to a ghost.
    [[nodiscard]] bool PollResult(GestureResult& result, GesturePoints& stroke);
    // Traces shape index (0 line, 1 zig-zag, 2 triangle) through the given points, one segment
    // a second, holds it about four seconds and clears it. Unknown indices are ignored.
    void StartTutor(int index, const GesturePoints& points);

    // The sync point whose handshake runs the deferred Snapshot; null means the game's.
    void BindSync(Talvek::SyncPoint* sync) { sync_ = sync; }

    GestureRecognizer& Recognizer() { return recognizer_; }
    GestureSettings& Settings() { return settings_; }
    GestureStrokeDisplay& Display() { return display_; }
    bool Active() const { return active_; }
    bool Drawing() const { return drawing_; }
    // The stroke being drawn (empty when none).
    const GesturePoints& Stroke() const;
    size_t AwaitingCount() const { return awaiting_.size(); }
    const GesturePoints& TutorPoints(int shape) const { return tutorShapes_[size_t(shape)]; }

    unsigned button = 2;    // the mouse button that draws
    int tutorShape = 0;     // 0 none, 1 line, 2 zig-zag, 3 triangle

private:
    friend class Talvek::Singleton<GestureManager>;
    GestureManager();

    struct SnapshotCall;

    Talvek::Vector2 tutorPosition_(float dt);
    void endTutor_();
    Talvek::SyncPoint& sync_point_();

    bool active_ = true;
    bool drawing_ = false;
    float tutorProgress_ = 0.0f;
    GestureRecognizer recognizer_;
    GestureSettings settings_;
    GestureStrokeDisplay display_;
    float sampleDistanceSquared_ = 0.0f;
    float maximumLength_ = 8.0f;
    float length_ = 0.0f;
    Talvek::Vector2 lastFixed_;
    std::vector<GesturePoints> strokes_;   // at most one: the stroke being drawn
    std::deque<GesturePoints> awaiting_;
    std::array<GesturePoints, 4> tutorShapes_;   // 1..3 used
    Talvek::SyncPoint* sync_ = nullptr;
};

}  // namespace Quillmoor
