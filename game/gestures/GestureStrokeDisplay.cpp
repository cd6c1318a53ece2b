/*
 * Turns a stroke's points into a ribbon of textured quads in pixels from the window centre and
 * draws it twice, as line and as glow, with sparkles along it. Update keeps a fixed order:
 * buildRibbon_ sets the fade colour and the quads, the ghosts and the overlay follow, and the live
 * stroke is queued last if its colour still shows. Snapshot copies the quads into a ghost that
 * fades by itself and ends the live stroke's own fade. Init creates the buffers, and without them
 * buildRibbon_ builds nothing.
 */
#include "game/gestures/GestureStrokeDisplay.h"

#include <algorithm>
#include <cmath>

#include "engine/app/Game.h"
#include "engine/foundation/math/Math.h"
#include "engine/foundation/math/Random.h"

namespace Quillmoor {

using namespace Talvek;

namespace {

constexpr float HALF_WIDTH = 16.0f;
constexpr float SHORT_SEGMENT = 12.0f;   // pixels: joints of shorter segments get no fan
const float SHARP_TURN = std::cos(0.4f * Math::PI);   // cos 72 degrees
constexpr unsigned QUAD_CAPACITY = GestureStrokeDisplay::VERTEX_CAPACITY / 4;

Vector2 unit(const Vector2& v) {
    const float length = std::sqrt(v.LengthSquared());
    return length > 0.0f ? v / length : Vector2();
}
Vector2 left(const Vector2& v) { return Vector2(-v.y, v.x); }
Vector3 at(const Vector2& p) { return Vector3(p.x, p.y, 0.0f); }
Color lerp(const Color& from, const Color& to, float f) { return from + (to - from) * f; }

void setU(PositionUVColorVertex* q, float u0, float u1, float u2, float u3) {
    q[0].uv.x = u0;
    q[1].uv.x = u1;
    q[2].uv.x = u2;
    q[3].uv.x = u3;
}
void setV(PositionUVColorVertex* q, float v0, float v1, float v2, float v3) {
    q[0].uv.y = v0;
    q[1].uv.y = v1;
    q[2].uv.y = v2;
    q[3].uv.y = v3;
}
void setColour(PositionUVColorVertex* q, uint32_t c) {
    for (int k = 0; k < 4; ++k) {
        q[k].colour = c;
    }
}

}  // namespace

Vector2 GestureStrokeDisplay::halfScreen_() const { return Game::Instance().Size() * 0.5f; }

bool GestureStrokeDisplay::Init() {
    Unload();
    Game& game = Game::Instance();
    // Works on a copy: targets set in bound_ win, null ones come from the game, and bound_ stays
    // as it was for a later Init.
    targets_ = bound_;
    if (targets_.graphics == nullptr) {
        targets_.graphics = game.GraphicsSystem();
    }
    if (targets_.queue == nullptr) {
        targets_.queue = game.RenderQueue();
    }
    if (targets_.materials == nullptr) {
        targets_.materials = game.MaterialCache();
    }
    if (targets_.sync == nullptr) {
        targets_.sync = &game.SyncPoint();
    }
    fadeDuration_ = 1.0f;
    phase_ = 0.0f;
    elapsed_ = 1.0f;
    recognisedGhosts_.clear();
    unrecognisedGhosts_.clear();
    if (targets_.materials != nullptr) {
        lineMaterial_ = targets_.materials->Load("Materials/UI/Gesture/GestureLine.mat.bin");
        glowMaterial_ = targets_.materials->Load("Materials/UI/Gesture/GestureOverlay.mat.bin");
    }
    PositionUVColorVertex white;
    white.colour = 0xFFFFFFFFu;
    lineQuads_.assign(VERTEX_CAPACITY, white);
    glowQuads_.assign(VERTEX_CAPACITY, white);
    batch_.Init(targets_.graphics, lineQuads_.data(), VERTEX_CAPACITY, INDEX_QUADS);
    const Vector2 uv[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int k = 0; k < 4; ++k) {
        overlay_[k] = PositionUVColorVertex(Vector3(), uv[k], Color(1, 1, 1, 0));
    }
    if (targets_.materials != nullptr) {
        overlayMaterial_ = targets_.materials->Load("Materials/UI/BlackPixel.mat.bin");
    }
    // A birth every 0.0125 seconds and a life of 1.25 seconds keep about 100 sparkles alive,
    // within the 128 slots.
    sparkles_.Init(targets_, 128, 0.25f, "Materials/UI/Gesture/GestureParticle.mat.bin", 0.0125f, 1.25f);
    sparkles_.sizeScale = 6.0f;
    sparkles_.speedScale = 24.0f;
    return true;
}

// Works with the targets of the last Init, which is why Init calls it before replacing them.
// Handles are reset once given back, so a second call does not give them back twice.
void GestureStrokeDisplay::Unload() {
    lineQuads_.clear();
    glowQuads_.clear();
    batch_.Release(targets_.sync);
    if (targets_.materials != nullptr) {
        for (MaterialCache::Handle* handle : {&lineMaterial_, &glowMaterial_, &overlayMaterial_}) {
            if (handle->Valid()) {
                targets_.materials->Unload(*handle);
            }
        }
    }
    lineMaterial_ = glowMaterial_ = overlayMaterial_ = MaterialCache::Handle();
    quadCount_ = settledCount_ = segmentCount_ = 0;
    sparkles_.Unload();
}

// Ghosts have their own copies of the quads and go on fading.
void GestureStrokeDisplay::Clear() {
    points_.clear();
    quadCount_ = settledCount_ = segmentCount_ = 0;
}

// The next buildRibbon_ still shows the first colour, as it reads elapsed_ before adding the frame
// time; a duration of 0 shows the second one at once.
void GestureStrokeDisplay::StartFade(const Color& from, const Color& to, float duration) {
    from_ = from;
    to_ = to;
    fadeDuration_ = duration;
    elapsed_ = 0.0f;
}

void GestureStrokeDisplay::FadeOverlay(bool darken) {
    overlayDarkening_ = darken;
    overlayTarget_ = 0.75f;
    // updateOverlay_ does nothing at an alpha of 0, so a tiny one wakes it.
    if (overlayAlpha_ <= 0.0f) {
        overlayAlpha_ = Math::EPSILON;
    }
}

void GestureStrokeDisplay::CoverOverlay() {
    overlayDarkening_ = true;
    overlayAlpha_ = 1.0f;
    overlayTarget_ = 1.0f;
}

void GestureStrokeDisplay::Snapshot(bool recognised) {
    GestureGhost ghost;
    ghost.current = current_;
    ghost.from = from_;
    ghost.to = to_;
    ghost.duration = fadeDuration_;
    ghost.quadCount = std::min<unsigned>(quadCount_, unsigned(lineQuads_.size() / 4));
    ghost.line.assign(lineQuads_.begin(), lineQuads_.begin() + ghost.quadCount * 4);
    ghost.glow.assign(glowQuads_.begin(), glowQuads_.begin() + ghost.quadCount * 4);
    (recognised ? recognisedGhosts_ : unrecognisedGhosts_).push_back(std::move(ghost));
    // A finished fade to alpha 0 makes the next buildRibbon_ set current_ transparent, and Update
    // then stops queueing the live stroke. The ghost has to take its colours before this, or it
    // would be transparent too.
    elapsed_ = fadeDuration_;
    from_.a = 0.0f;
    to_.a = 0.0f;
}

void GestureStrokeDisplay::Update(float) {
    Game& game = Game::Instance();
    // Fades run in real time: a stroke drawn in slowed time fades at full speed.
    const float t = game.TimeMultiplier() != 0.0f ? game.FrameTime() : 0.0f;
    phase_ += t;
    if (phase_ > 1.0f) {
        phase_ -= 1.0f;
    }
    buildRibbon_(t);
    updateUnrecognizedGhosts_(t);
    updateRecognizedGhosts_(t);
    updateOverlay_();
    if (segmentCount_ > 0 && current_.a > Math::EPSILON && !points_.empty()) {
        // segmentCount_ is above 0 here, so the remainder is defined. It can be left over from an
        // earlier ribbon when only one point is there, hence the limit to the last point.
        const size_t pick = size_t(Random::Shared().Next()) % segmentCount_;
        sparkles_.position = points_[std::min(pick, points_.size() - 1)] * halfScreen_();
        sparkles_.Update(t, true);
        queueQuads_(lineMaterial_, lineQuads_, quadCount_, LINE_DEPTH);
        glowCoordinates_();
        queueQuads_(glowMaterial_, glowQuads_, quadCount_, GLOW_DEPTH);
    } else if (sparkles_.LiveCount() > 0) {
        // With no stroke and no sparkle left there is nothing to age or draw.
        sparkles_.Update(t, false);
    }
}

void GestureStrokeDisplay::buildRibbon_(float t) {
    const float f = fadeDuration_ > 0.0f ? elapsed_ / fadeDuration_ : 1.0f;
    current_ = lerp(from_, to_, f);
    // A negative duration is raised to 0, since clamp needs a lower bound that is not above the
    // upper one.
    elapsed_ = std::clamp(elapsed_ + t, 0.0f, std::max(fadeDuration_, 0.0f));
    const uint32_t c = current_.ColorU32();
    if (points_.size() < 2 || lineQuads_.size() < VERTEX_CAPACITY) {
        return;
    }
    const Vector2 half = halfScreen_();
    PositionUVColorVertex* quads = lineQuads_.data();
    // Positions and colours are rebuilt from the points each time; the v coordinates stay in the
    // buffer from earlier frames and are opened further below.
    quadCount_ = 0;
    segmentCount_ = 0;
    // Each segment takes at most four quads; the last quad slot stays free for that.
    for (size_t s = 0; s + 1 < points_.size() && quadCount_ + 4 <= QUAD_CAPACITY; ++s) {
        const Vector2 a = points_[s] * half;
        const Vector2 b = points_[s + 1] * half;
        // A zero-length segment (a fresh stroke is [pos, pos]) has no direction: offset 0.
        const Vector2 dir = unit(b - a);
        const float length = std::sqrt((b - a).LengthSquared());
        Vector2 w = left(dir) * HALF_WIDTH;
        // Corners 0 and 3 lie at the start of the segment, 1 and 2 at its end; 0 and 1 take the
        // offset -w, 2 and 3 take +w.
        PositionUVColorVertex* q = quads + quadCount_ * 4;
        setColour(q, c);
        q[1].position = at(b - w);
        q[2].position = at(b + w);
        if (s == 0) {
            q[0].position = at(a - w);
            q[3].position = at(a + w);
        } else {
            const Vector2 prev = points_[s - 1] * half;
            // Stands across the line from the previous point to the next one, which halves the
            // angle when both segments are equally long. At a gentle joint both quads share this
            // edge, so no gap opens.
            const Vector2 m = left(unit(b - prev)) * HALF_WIDTH;
            q[0].position = at(a - m);
            q[3].position = at(a + m);
            PositionUVColorVertex* previous = q - 4;
            previous[1].colour = c;
            previous[2].colour = c;
            const Vector2 in = unit(a - prev);
            const float turn = in.Dot(dir);
            if (turn >= SHARP_TURN || length < SHORT_SEGMENT) {
                previous[1].position = q[0].position;
                previous[2].position = q[3].position;
            } else {
                // A fan of three quads sweeps the offset around the corner point.
                const Vector2 w0 = left(in) * HALF_WIDTH;
                // A turn of 90 degrees is split into three steps of 30. w0 lies to the left of the
                // old direction, so a negative product below means a turn to the other side and a
                // reversed rotation.
                float step = std::acos(std::clamp(turn, -1.0f, 1.0f)) / 3.0f;
                if (dir.Dot(w0) < 0.0f) {
                    step = -step;
                }
                previous[1].position = at(a - w0);
                previous[2].position = at(a + w0);
                q[0].position = at(a - w0);
                q[3].position = at(a + w0);
                w = w0;
                const float cs = std::cos(step), sn = std::sin(step);
                // Each pass ends the open quad at the turned offset and starts the next one there.
                // After three passes w stands across the new direction and q is the segment's own
                // quad: for a turn from (1, 0) to (0, 1), w goes from (0, 16) to (-16, 0).
                for (int k = 0; k < 3; ++k) {
                    w = Vector2(w.x * cs - w.y * sn, w.y * cs + w.x * sn);
                    q[1].position = at(a - w);
                    q[2].position = at(a + w);
                    ++quadCount_;
                    q = quads + quadCount_ * 4;
                    setColour(q, c);
                    q[0].position = at(a - w);
                    q[3].position = at(a + w);
                }
                q[1].position = at(b - w);
                q[2].position = at(b + w);
            }
        }
        ++segmentCount_;
        ++quadCount_;
    }

    // A fresh piece shows a thin band of the texture that opens once the cursor moves on.
    if (settledCount_ > quadCount_) {
        settledCount_ = quadCount_;
    }
    const Vector2 last = points_.back();
    if (settledCount_ > 0) {
        // At this rate an edge at 0.55 and 0.45 opens to 1 and 0 in 0.45 / 0.375 = 1.2 seconds.
        const float step = t * 0.375f;
        const bool moved = (last - lastSeen_).LengthSquared() > Math::EPSILON * 0.01f;
        if (moved) {
            // Takes the old tip quad out of the loop below; its end edge is narrowed again to meet
            // the new quads, which start with the thin band.
            --settledCount_;
        }
        for (unsigned k = 0; k < settledCount_; ++k) {
            PositionUVColorVertex* q = quads + k * 4;
            setV(q, std::clamp(q[0].uv.y + step, 0.0f, 1.0f), std::clamp(q[1].uv.y + step, 0.0f, 1.0f),
                 std::clamp(q[2].uv.y - step, 0.0f, 1.0f), std::clamp(q[3].uv.y - step, 0.0f, 1.0f));
        }
        PositionUVColorVertex* open = quads + settledCount_ * 4;
        open[0].uv.y = std::clamp(open[0].uv.y + step, 0.0f, 1.0f);
        open[3].uv.y = std::clamp(open[3].uv.y - step, 0.0f, 1.0f);
        if (moved) {
            open[1].uv.y = 0.55f;
            open[2].uv.y = 0.45f;
            ++settledCount_;
        }
    }
    lastSeen_ = last;
    // Colour 0 is fully transparent, so the ribbon fades in from its start. This has to follow the
    // building of the quads, which colours these corners too.
    quads[0].colour = 0;
    quads[3].colour = 0;
    // Quads added since the last build get the full width of the texture and the thin band; older
    // ones keep what they have opened.
    for (unsigned k = settledCount_; k < quadCount_; ++k) {
        setU(quads + k * 4, 0, 1, 1, 0);
        setV(quads + k * 4, 0.55f, 0.55f, 0.45f, 0.45f);
    }
    settledCount_ = quadCount_;
}

void GestureStrokeDisplay::glowCoordinates_() {
    // Positions and colours come from the ribbon, so this has to run after buildRibbon_ and before
    // the glow is queued.
    std::copy(lineQuads_.begin(), lineQuads_.begin() + quadCount_ * 4, glowQuads_.begin());
    // A window half the texture wide slides along u: 0.5..1 at phase 0, 0.25..0.75 at 0.5 and
    // 0..0.5 at 1.
    const float h = phase_ * 0.5f;
    for (unsigned k = 0; k < quadCount_; ++k) {
        setU(&glowQuads_[k * 4], 0.5f - h, 1.0f - h, 1.0f - h, 0.5f - h);
        setV(&glowQuads_[k * 4], 1, 1, 0, 0);
    }
}

void GestureStrokeDisplay::updateUnrecognizedGhosts_(float t) {
    for (size_t i = 0; i < unrecognisedGhosts_.size();) {
        GestureGhost& ghost = unrecognisedGhosts_[i];
        ghost.elapsed += t;
        // Tested before the division, so a duration of 0 removes the ghost. After an erase i
        // stays, as the next ghost has moved into its place.
        if (ghost.elapsed >= ghost.duration) {
            unrecognisedGhosts_.erase(unrecognisedGhosts_.begin() + long(i));
            continue;
        }
        const float f = ghost.elapsed / ghost.duration;
        ghost.current = lerp(ghost.from, ghost.to, f);
        const uint32_t c = ghost.current.ColorU32();
        // Only the first n quads show: the ribbon shrinks back towards its start.
        const auto n = static_cast<unsigned>((1.0f - f) * float(ghost.quadCount));
        // Climbs from 0 to 0.5 four times in a ghost's life: at f = 0.125 it is 0.25, and u spans
        // 0.25 to 0.75.
        const float a = (4.0f * f - std::floor(4.0f * f)) * 0.5f;
        for (unsigned k = 0; k < n; ++k) {
            setColour(&ghost.line[k * 4], c);
            setColour(&ghost.glow[k * 4], c);
            setU(&ghost.glow[k * 4], a, a + 0.5f, a + 0.5f, a);
        }
        // n is 0 near the end of the fade and for a ghost without quads, whose copies have no
        // corner to colour.
        if (n > 0) {
            for (GestureVertices* copy : {&ghost.line, &ghost.glow}) {
                (*copy)[0].colour = 0;
                (*copy)[3].colour = 0;
            }
        }
        queueQuads_(lineMaterial_, ghost.line, n, LINE_DEPTH);
        queueQuads_(glowMaterial_, ghost.glow, n, GLOW_DEPTH);
        ++i;
    }
}

void GestureStrokeDisplay::updateRecognizedGhosts_(float t) {
    for (size_t i = 0; i < recognisedGhosts_.size();) {
        GestureGhost& ghost = recognisedGhosts_[i];
        ghost.elapsed += t;
        if (ghost.elapsed >= ghost.duration) {
            recognisedGhosts_.erase(recognisedGhosts_.begin() + long(i));
            continue;
        }
        const float f = ghost.elapsed / ghost.duration;
        ghost.current = lerp(ghost.from, ghost.to, f);
        const uint32_t c = ghost.current.ColorU32();
        const float k8 = 8.0f * f;
        const float g = (k8 - std::floor(k8)) * 0.5f;
        const unsigned n = ghost.quadCount;
        for (unsigned k = 0; k < n; ++k) {
            PositionUVColorVertex* line = &ghost.line[k * 4];
            // The covered part of the texture grows from 0.46875..0.53125 to 0..1 at f = 0.125 and
            // nears -3.28125..4.28125 at the end, so the image narrows towards the middle of the
            // ribbon.
            const float top = 0.46875f * k8 + 0.53125f, bottom = (1.0f - k8) * 0.46875f;
            setV(line, top, top, bottom, bottom);
            setU(&ghost.glow[k * 4], 0.5f - g, 1.0f - g, 1.0f - g, 0.5f - g);
            setColour(line, c);
            setColour(&ghost.glow[k * 4], c);
        }
        // Needed for the last quad as well: n is unsigned, and n - 1 would wrap round at 0.
        if (n > 0) {
            // Both ends fade out.
            for (GestureVertices* copy : {&ghost.line, &ghost.glow}) {
                (*copy)[0].colour = 0;
                (*copy)[3].colour = 0;
                (*copy)[(n - 1) * 4 + 1].colour = 0;
                (*copy)[(n - 1) * 4 + 2].colour = 0;
            }
        }
        queueQuads_(lineMaterial_, ghost.line, n, LINE_DEPTH);
        queueQuads_(glowMaterial_, ghost.glow, n, GLOW_DEPTH);
        ++i;
    }
}

void GestureStrokeDisplay::updateOverlay_() {
    if (overlayAlpha_ <= 0.0f) {
        return;
    }
    // The overlay reads the frame time itself, so it fades even while game time stands still.
    const float frame = Game::Instance().FrameTime();
    // Darkening from 0 to 0.75 takes half a second. While clearing, the upper limit is 1, so an
    // overlay left at full cover fades from there without a jump.
    overlayAlpha_ = std::clamp(overlayAlpha_ + frame * (overlayDarkening_ ? 1.5f : -1.5f), 0.0f,
                               overlayDarkening_ ? overlayTarget_ : 1.0f);
    // A little past the screen's edges: the UI camera draws a quad at the overlay's depth a
    // little smaller than the screen, which left a bright rim round a darkened scene.
    const Vector2 half = halfScreen_() * 1.05f;
    const Vector2 corners[4] = {{-half.x, -half.y}, {half.x, -half.y}, {half.x, half.y}, {-half.x, half.y}};
    const uint32_t c = Color(1, 1, 1, overlayAlpha_).ColorU32();
    for (int k = 0; k < 4; ++k) {
        overlay_[k].position = at(corners[k]);
        overlay_[k].colour = c;
    }
    GestureVertices quad(overlay_, overlay_ + 4);
    queueQuads_(overlayMaterial_, quad, 1, OVERLAY_DEPTH);
}

void GestureStrokeDisplay::queueQuads_(const MaterialCache::Handle& material, const GestureVertices& quads, unsigned n,
                                       float depth) {
    n = std::min<unsigned>(n, unsigned(quads.size() / 4));
    // Until its material has loaded the cache hands out the default one, whose white texture
    // would wash the whole screen out under the overlay: such a batch waits.
    if (!material.Loaded()) {
        return;
    }
    // A batch the render queue's frame memory cannot hold is skipped this frame.
    (void)batch_.Queue(targets_.queue, material, quads.data(), n, depth);
}

}  // namespace Quillmoor
