// What a gesture looks like on screen: a glowing ribbon 32 pixels wide along the stroke being
// drawn, fading copies of judged strokes (ghosts, coloured by the recognised kind or pale),
// sparkles thrown off the ribbon and a black overlay that darkens the scene while the player
// draws. It builds its quads itself in pixels from the screen centre and queues them for the
// UI camera every frame, all through one dynamic vertex buffer and one static index buffer.
// Owned by the gesture manager. Threads: Update, Init, Unload and the capture's writes on the
// update thread; Snapshot on the main thread in the frame handshake (the update thread waits).
#pragma once

#include <vector>

#include "engine/foundation/math/Color.h"
#include "engine/foundation/math/Vector2.h"
#include "engine/graphics/device/VertexFormat.h"
#include "engine/graphics/resources/MaterialCache.h"
#include "game/gestures/GestureParticleEmitter.h"
#include "game/gestures/ScreenQuadBatch.h"

namespace Quillmoor {

using GestureVertices = std::vector<Talvek::PositionUVColorVertex>;

// A fading copy of a judged stroke's ribbon.
struct GestureGhost {
    Talvek::Color current, from, to;
    float elapsed = 0.0f;
    float duration = 0.0f;
    unsigned quadCount = 0;
    GestureVertices line;
    GestureVertices glow;
};

class GestureStrokeDisplay {
public:
    using Targets = GestureParticleEmitter::Targets;

    static constexpr unsigned VERTEX_CAPACITY = 5120;
    static constexpr unsigned INDEX_QUADS = 7680;
    static constexpr float LINE_DEPTH = 0.375f, GLOW_DEPTH = 0.3125f, OVERLAY_DEPTH = 0.625f;

    GestureStrokeDisplay() = default;
    GestureStrokeDisplay(const GestureStrokeDisplay&) = delete;
    GestureStrokeDisplay& operator=(const GestureStrokeDisplay&) = delete;
    // The owner calls Unload while the graphics system still runs; at process exit the GPU
    // objects are only forgotten.
    ~GestureStrokeDisplay() = default;

    // Where the display draws; unset members are taken from the running game at Init.
    void Bind(const Targets& targets) { bound_ = targets; }
    // Loads the materials, makes the buffers and the sparkles; always true.
    bool Init();
    // Releases everything Init made; the counts return to 0.
    void Unload();
    // Empties the points and forgets the live ribbon's quads.
    void Clear();
    // The ribbon's colour fades from `from` to `to` over duration seconds, starting now.
    void StartFade(const Talvek::Color& from, const Talvek::Color& to, float duration);
    // The overlay darkens towards 0.75 (true) or clears (false), starting if it was off.
    void FadeOverlay(bool darken);
    // The overlay covers the screen at once (alpha and target 1), holding until a fade.
    void CoverOverlay();
    // Hands the live ribbon to a new ghost (recognised or not) and hides the ribbon.
    void Snapshot(bool recognised);
    // The per-frame update: builds the ribbon, fades and draws the ghosts and the overlay.
    void Update(float);

    // The stroke's points in normalised screen coordinates, written by the capture.
    std::vector<Talvek::Vector2>& Points() { return points_; }
    unsigned QuadCount() const { return quadCount_; }
    unsigned SegmentCount() const { return segmentCount_; }
    const GestureVertices& LineQuads() const { return lineQuads_; }
    const Talvek::Color& CurrentColor() const { return current_; }
    const Talvek::Color& FromColor() const { return from_; }
    const Talvek::Color& ToColor() const { return to_; }
    float OverlayAlpha() const { return overlayAlpha_; }
    float OverlayTarget() const { return overlayTarget_; }
    const std::vector<GestureGhost>& RecognisedGhosts() const { return recognisedGhosts_; }
    const std::vector<GestureGhost>& UnrecognisedGhosts() const { return unrecognisedGhosts_; }
    const GestureParticleEmitter& Sparkles() const { return sparkles_; }

private:
    void buildRibbon_(float t);
    void glowCoordinates_();
    void updateUnrecognizedGhosts_(float t);
    void updateRecognizedGhosts_(float t);
    void updateOverlay_();
    void queueQuads_(const Talvek::MaterialCache::Handle& material, const GestureVertices& quads, unsigned n,
                     float depth);
    Talvek::Vector2 halfScreen_() const;

    Targets bound_;
    Targets targets_;
    GestureVertices lineQuads_;
    GestureVertices glowQuads_;
    ScreenQuadBatch batch_;
    Talvek::MaterialCache::Handle lineMaterial_, glowMaterial_, overlayMaterial_;
    unsigned quadCount_ = 0;
    unsigned settledCount_ = 0;
    unsigned segmentCount_ = 0;
    float fadeDuration_ = 1.0f;
    float elapsed_ = 0.0f;
    float phase_ = 0.0f;
    Talvek::Color current_{1, 1, 1, 1}, from_{1, 1, 1, 1}, to_{1, 1, 1, 1};
    Talvek::PositionUVColorVertex overlay_[4];
    bool overlayDarkening_ = false;
    float overlayAlpha_ = 0.0f;
    float overlayTarget_ = 0.625f;
    std::vector<GestureGhost> recognisedGhosts_, unrecognisedGhosts_;
    std::vector<Talvek::Vector2> points_;
    Talvek::Vector2 lastSeen_;   // the ribbon's last point at the previous build
    GestureParticleEmitter sparkles_;
};

}  // namespace Quillmoor
