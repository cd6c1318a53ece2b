#include "engine/particles/Trail.h"

#include <algorithm>

#include "engine/foundation/math/Interpolation.h"

namespace Talvek {

Trail::Trail() : interpolation_(&Interpolation::Linear) {}

void Trail::Init(unsigned count) {
    for (unsigned k = 0; k < count; ++k) {
        links_.PushBack(new TrailLink{Vector3(0, 0, 0)});
    }
}

void Trail::Deinit() {
    while (TrailLink* link = links_.PopBack()) {
        delete link;
    }
}

void Trail::ResetPosition(const Vector3& p) {
    for (TrailLink* link : links_) {
        link->position = p;
    }
    tailAnchor_ = p;
}

void Trail::Update(float dt) {
    TrailLink* first = links_.Front();
    if (first == nullptr) {
        return;
    }
    if (links_.Size() < 2) {
        first->position = position_;
        return;
    }
    timer_ += dt;
    // An interval of 0 recycles every update rather than dividing by zero.
    const float t = convergenceInterval_ != 0.0f ? std::clamp(timer_ / convergenceInterval_, 0.0f, 1.0f) : 1.0f;
    TrailLink* last = links_.Back();
    const Vector3 neighbour = last->prev->position;   // read before the head moves the first link
    first->position = position_;
    last->position = tailAnchor_ + (neighbour - tailAnchor_) * interpolation_(t);
    if (t >= 1.0f) {
        timer_ = 0.0f;
        links_.Remove(last);
        last->position = position_;
        links_.PushFront(last);
        tailAnchor_ = links_.Back()->position;
    }
}

}  // namespace Talvek
