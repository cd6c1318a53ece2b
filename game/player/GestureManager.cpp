/*
 * Records strokes drawn with the mouse or traced by a tutor, has them recognised and shows the
 * outcome. Update grows one stroke point by point, submits it on release with a copy kept in
 * awaiting_, and advances the recogniser by at most one step per call. PollResult pairs a finished
 * result with the oldest waiting copy, so both queues must keep the same order. Init has to
 * succeed first, since it loads the settings that the recogniser and the sampling distance depend
 * on.
 */
#include "game/player/GestureManager.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/app/Game.h"
#include "engine/foundation/os/Mouse.h"
#include "engine/foundation/threads/SyncPoint.h"

namespace Quillmoor {

using namespace Talvek;

namespace {

constexpr float CORNER_COSINE = 0.57357645f;   // cos 55 degrees
constexpr float TUTOR_HOLD = 4.0f;             // seconds the finished shape stays

const Color WHITE(1, 1, 1, 1);
const Color KIND_COLOURS[] = {
    {0.75f, 1, 1, 1}, {1, 1, 0.375f, 1}, {0.375f, 1, 0.375f, 1}, {0.45f, 0.45f, 0.875f, 1}, {1, 0.5f, 1, 1}};

float distance(const Vector2& a, const Vector2& b) { return std::sqrt((a - b).LengthSquared()); }

Vector2 unit(const Vector2& v) {
    const float length = std::sqrt(v.LengthSquared());
    return length > 0.0f ? v / length : Vector2();
}

// Corners of a stroke: turns sharper than 55 degrees, except one right after a counted corner.
int countCorners(const GesturePoints& p) {
    int corners = 0;
    // -2 rather than -1, so that a corner at index 0 does not count as following an earlier one.
    long previous = -2;
    for (long i = 0; i + 2 < long(p.size()); ++i) {
        // A segment of no length (the cursor resting at release) has no direction, so no corner.
        const Vector2 in = unit(p[i + 1] - p[i]), out = unit(p[i + 2] - p[i + 1]);
        // A smaller cosine is a sharper turn: a right angle gives 0 and counts, a 45 degree turn
        // gives about 0.71 and does not.
        const bool sharp = in.LengthSquared() > 0.0f && out.LengthSquared() > 0.0f && in.Dot(out) < CORNER_COSINE;
        if (sharp && i != previous + 1) {
            ++corners;
            previous = i;
        }
    }
    return corners;
}

bool buttonHeld(unsigned button) { return MouseBase::IsTriggered(button) || MouseBase::IsPressed(button); }

}  // namespace

// The deferred call's argument, in the frame allocator: valid for that handshake only.
struct GestureManager::SnapshotCall {
    GestureManager* manager;
    bool recognised;

    void run(void*) { manager->display_.Snapshot(recognised); }
};

// Slot 0 stays unset because a tutorShape of 0 means that no tutor runs.
GestureManager::GestureManager() {
    tutorShapes_[1] = {{-0.625f, -0.25f}, {0.625f, 0.25f}};
    tutorShapes_[2] = {{0, 0.75f}, {-0.3f, -0.125f}, {0.3f, 0.125f}, {0, -0.75f}};
    tutorShapes_[3] = {{0.05f, 0.65f}, {-0.4f, -0.5f}, {0.4f, -0.5f}, {0, 0.6f}};
}

SyncPoint& GestureManager::sync_point_() { return sync_ != nullptr ? *sync_ : Game::Instance().SyncPoint(); }

const GesturePoints& GestureManager::Stroke() const {
    static const GesturePoints none;
    return strokes_.empty() ? none : strokes_.front();
}

bool GestureManager::Init() {
    active_ = true;
    drawing_ = false;
    tutorShape = 0;
    tutorProgress_ = 0.0f;
    lastFixed_ = Vector2();
    strokes_.clear();
    awaiting_.clear();
    display_.Clear();
    if (!settings_.Load()) {
        Reset();
        return false;
    }
    recognizer_.Init(&settings_);
    display_.Bind({nullptr, nullptr, nullptr, sync_});
    if (!display_.Init()) {
        Reset();
        return false;
    }
    length_ = 0.0f;
    recognizer_.enabledKinds = 0;
    sampleDistanceSquared_ = settings_.sampleDistance * settings_.sampleDistance;
    return true;
}

void GestureManager::Reset() {
    strokes_.clear();
    awaiting_.clear();
    display_.Clear();
    display_.Unload();
}

void GestureManager::SetActive(bool active, bool fadeOverlay) {
    if (active == active_) {
        return;
    }
    active_ = active;
    if (active) {
        return;
    }
    strokes_.clear();
    Game& game = Game::Instance();
    // A multiplier of 0 is left alone, so switching gestures off does not restart stopped time.
    // Otherwise the slowdown of an unfinished stroke is undone here, as its release will no longer
    // be handled.
    if (game.TimeMultiplier() > 0.0f) {
        display_.FadeOverlay(false);
        game.TimeMultiplier(1.0f);
    }
    drawing_ = false;
    length_ = 0.0f;
    if (buttonHeld(button)) {
        display_.Clear();
    }
    if (fadeOverlay) {
        display_.FadeOverlay(false);
    }
}

void GestureManager::Update(float dt) {
    Game& game = Game::Instance();
    // Stops the sampling, the tutor's clock and the recogniser's steps together.
    if (game.TimeMultiplier() == 0.0f) {
        return;
    }
    const bool tutor = tutorShape != 0;
    const Vector2 pos = tutor ? tutorPosition_(dt) : MouseBase::GetMouseNormalizedPosition();
    // The tutor may have ended just now.
    const bool tracing = tutorShape != 0;
    std::vector<Vector2>& shown = display_.Points();
    // Only a stroke in progress grows: a released stroke stays first in the list until the next
    // press replaces it, and must not swallow that press.
    if (drawing_ && (buttonHeld(button) || tracing) && !strokes_.empty() && !strokes_.front().empty() &&
        strokes_.front().size() < MAX_POINTS && length_ < maximumLength_ && active_) {
        GesturePoints& stroke = strokes_.front();
        stroke.back() = pos;
        if (!shown.empty()) {
            shown.back() = pos;
        }
        if ((lastFixed_ - pos).LengthSquared() > sampleDistanceSquared_) {
            stroke.push_back(pos);
            shown.push_back(pos);
            lastFixed_ = pos;
            // After the push the last entry is the moving end, so the segment just fixed lies
            // between the two before it: A,A becomes A,B, then A,B,B, and the distance from A to B
            // is added. The two points every stroke starts with keep size - 3 in range.
            length_ += distance(stroke[stroke.size() - 3], stroke[stroke.size() - 2]);
        }
    } else if ((MouseBase::IsTriggered(button) || tracing) && active_) {
        strokes_.assign(1, GesturePoints{pos, pos});
        display_.Clear();
        display_.Points() = {pos, pos};
        lastFixed_ = pos;
        display_.StartFade(Color(1, 1, 1, 0), WHITE, 0.25f);
        game.TimeMultiplier(tracing ? 1.0f : SLOW_TIME);
        length_ = 0.0f;
        drawing_ = true;
        // The tutor does not darken the screen.
        display_.FadeOverlay(!tracing);
    } else if (!buttonHeld(button) && drawing_ && !strokes_.empty() && !strokes_.front().empty()) {
        // Only accepted strokes join awaiting_, which keeps it in step with the results. A stroke
        // that reached its point or length limit stops growing while the button is held and is
        // submitted here on release.
        if (recognizer_.Submit(strokes_.front())) {
            awaiting_.push_back(strokes_.front());
        } else {
            display_.StartFade(WHITE, Color(0, 0, 0, 0), 0.25f);
        }
        game.TimeMultiplier(1.0f);
        drawing_ = false;
        display_.FadeOverlay(false);
    }
    if (recognizer_.HasStep()) {
        recognizer_.RunStep();
    }
}

float GestureManager::CurrentLength() const {
    if (strokes_.empty() || strokes_.front().size() < 2) {
        return length_;
    }
    const GesturePoints& s = strokes_.front();
    // length_ covers fixed segments only, so the piece up to the moving end is added. The last
    // fixed segment may overshoot the maximum, hence the cap.
    return std::min(maximumLength_, length_ + distance(s[s.size() - 1], s[s.size() - 2]));
}

bool GestureManager::PollResult(GestureResult& result, GesturePoints& stroke) {
    if (!recognizer_.PopResult(result)) {
        return false;
    }
    // Starting or ending a tutor empties the queue while a result may still be due. That result is
    // returned with stroke untouched, and without a fade or snapshot.
    if (awaiting_.empty()) {
        return true;
    }
    stroke = std::move(awaiting_.front());
    awaiting_.pop_front();
    // A lightning stroke needs two sharp corners to stand. The verdict is changed before the
    // colours and the snapshot use it.
    if (result.recognised && result.kind == GestureLightning && stroke.size() >= 3 && countCorners(stroke) < 2) {
        result.recognised = false;
    }
    if (result.recognised) {
        if (result.kind < 5) {
            display_.StartFade(KIND_COLOURS[result.kind], Color(0, 0, 0, 0), 2.0f);
        } else {
            // A kind without a colour keeps the ribbon's colours and only gets the duration.
            display_.StartFade(display_.FromColor(), display_.ToColor(), 2.0f);
        }
    } else {
        display_.StartFade(WHITE, Color(1, 1, 1, 0.5f), 0.5f);
    }
    SyncPoint& sync = sync_point_();
    void* memory = sync.FrameAllocator().Allocate(sizeof(SnapshotCall));
    // Without frame memory only the snapshot is dropped; the result still reaches the caller.
    if (memory != nullptr) {
        auto* call = new (memory) SnapshotCall{this, result.recognised};
        sync.AddDeferredCall(SyncPoint::Function::FromMethod<SnapshotCall, &SnapshotCall::run>(call), nullptr, 0);
    }
    return true;
}

void GestureManager::StartTutor(int index, const GesturePoints& points) {
    if (index < 0 || index > 2) {
        return;
    }
    tutorProgress_ = 0.0f;
    tutorShape = index + 1;
    strokes_.clear();
    awaiting_.clear();
    display_.Clear();
    GesturePoints& shape = tutorShapes_[size_t(tutorShape)];
    // Keeps the shape's point count: surplus points are ignored, and missing ones keep the values
    // already stored, which may come from an earlier tutor.
    for (size_t i = 0; i < shape.size() && i < points.size(); ++i) {
        shape[i] = points[i];
    }
}

// Called from within Update by way of tutorPosition_. Emptying strokes_ keeps the release branch
// from submitting the tutor's own drawing.
void GestureManager::endTutor_() {
    tutorShape = 0;
    strokes_.clear();
    awaiting_.clear();
    display_.Clear();
}

// Spends one unit of progress on each segment. For four points, progress 1.25 lies a quarter of
// the way from point 1 to point 2; the last point is reached at 3 and returned until 8, when the
// tutor ends.
Vector2 GestureManager::tutorPosition_(float dt) {
    tutorProgress_ += dt;
    const GesturePoints& shape = tutorShapes_[size_t(tutorShape)];
    const auto i = static_cast<size_t>(std::max(tutorProgress_, 0.0f));
    const size_t n = shape.size();
    if (i + 1 < n) {
        return shape[i] + (shape[i + 1] - shape[i]) * (tutorProgress_ - std::floor(tutorProgress_));
    }
    if (float(i) < float(n) + TUTOR_HOLD) {
        return shape[n - 1];
    }
    endTutor_();
    return shape[n - 1];
}

}  // namespace Quillmoor
