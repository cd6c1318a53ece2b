// One edge of a particle's ribbon: a fixed number of links, newest first, whose first link
// follows a moving head point and whose last link slides toward its neighbour and is then
// recycled to the front, every ConvergenceInterval seconds. The links are allocated by Init
// and only moved afterwards. The list's end nodes live inside the trail, so a trail is never
// copied or moved. Threads: the update thread (Init and Deinit where the renderer's are run).
#pragma once

#include "engine/foundation/math/Vector3.h"
#include "engine/foundation/templates/IntrusiveList.h"

namespace Talvek {

class Trail {
public:
    struct TrailLink {
        Vector3 position;
        TrailLink* next = nullptr;
        TrailLink* prev = nullptr;
    };
    using Links = IntrusiveList<TrailLink, TALVEK_IL_OFFSET(TrailLink, next), TALVEK_IL_OFFSET(TrailLink, prev)>;
    using Iterator = Links::ConstIterator;
    using Easing = float (*)(float);

    Trail();
    Trail(const Trail&) = delete;
    Trail& operator=(const Trail&) = delete;
    // Frees the links.
    ~Trail() { Deinit(); }

    // Appends count links at the origin.
    void Init(unsigned count);
    // Frees every link.
    void Deinit();
    // Every link and the tail's anchor at p; the head point stays.
    void ResetPosition(const Vector3& p);
    // The head point, copied into the first link by every Update.
    void Position(const Vector3& p) { position_ = p; }
    const Vector3& Position() const { return position_; }
    void ConvergenceInterval(float seconds) { convergenceInterval_ = seconds; }
    float ConvergenceInterval() const { return convergenceInterval_; }
    // The easing of the last link's slide (linear at first).
    void InterpolationFunction(Easing easing) { interpolation_ = easing; }
    Iterator GetTrailIterator() const { return links_.Begin(); }
    Iterator GetTrailEndIterator() const { return links_.End(); }
    unsigned LinkCount() const { return links_.Size(); }

    // Moves the first link to the head point and slides the last one toward its neighbour;
    // once per interval (every update when it is 0 or below 0 never) the last link is
    // recycled to the front at the head point. A trail of fewer than two links only follows
    // the head.
    void Update(float dt);

private:
    Vector3 position_;
    Vector3 tailAnchor_;
    Links links_;
    float convergenceInterval_ = 0.1f;
    float timer_ = 0.0f;
    Easing interpolation_;
};

}  // namespace Talvek
