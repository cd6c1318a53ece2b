#include "engine/particles/ParticleSystem.h"

#include <algorithm>
#include <functional>
#include <numeric>

#include "engine/particles/ParticleEmitter.h"
#include "engine/particles/ParticleRenderer.h"
#include "engine/particles/ParticleRandom.h"
#include "engine/foundation/math/Math.h"

namespace Talvek {

namespace {

const Color WHITE(1, 1, 1, 1);

// The value a property keeps when its table is empty.
const Vector3 NO_VELOCITY(0, 0, 0);
const Vector3 UNIT_SCALE(1, 1, 1);

template <class Frame>
void sortByTime(std::vector<Frame>& frames) {
    std::sort(frames.begin(), frames.end(), [](const Frame& a, const Frame& b) { return a.time < b.time; });
}

// The value on the line through two keys at t. Keys of equal time give the later key's
// value: the interpolation would otherwise divide by zero.
template <class T>
T interpolate(const ParticleSystem::Key<T>& previous, const ParticleSystem::Key<T>& next, float t) {
    const float span = next.time - previous.time;
    const float factor = span != 0.0f ? (t - previous.time) / span : 1.0f;
    return previous.value + (next.value - previous.value) * factor;
}

// The scale moves along the line between the range's corners: one draw for all three axes.
Vector3 drawScale(const std::pair<Vector3, Vector3>& range) {
    const float u = ParticleRandom::Uniform(0.0f, 1.0f);
    return range.first + (range.second - range.first) * u;
}

// The velocity seen through W = a x b x c, applied as a direction: c first, then b, then a.
// Three matrix-vector products give W's action without forming W.
void throughFrame(const Matrix& a, const Matrix& b, const Matrix& c, Vector3& v) {
    c.TransformVector(v);
    b.TransformVector(v);
    a.TransformVector(v);
}

}  // namespace

ParticleSystem::ParticleSystem() = default;

void ParticleSystem::VelocityFrames(const std::vector<VectorKeyFrame>& frames) {
    velocityFrames_ = frames;
    sortByTime(velocityFrames_);
}

void ParticleSystem::ScaleFrames(const std::vector<VectorKeyFrame>& frames) {
    scaleFrames_ = frames;
    sortByTime(scaleFrames_);
}

void ParticleSystem::AngularVelocityFrames(const std::vector<VectorKeyFrame>& frames) {
    angularVelocityFrames_ = frames;
    sortByTime(angularVelocityFrames_);
}

void ParticleSystem::ColorFrames(const std::vector<ColorKeyFrame>& frames) {
    colorFrames_ = frames;
    sortByTime(colorFrames_);
}

Vector3 ParticleSystem::getRandomValue_(const std::pair<Vector3, Vector3>& range) {
    const float x = ParticleRandom::Uniform(range.first.x, range.second.x);
    const float y = ParticleRandom::Uniform(range.first.y, range.second.y);
    const float z = ParticleRandom::Uniform(range.first.z, range.second.z);
    return Vector3(x, y, z);
}

Color ParticleSystem::getRandomValue_(const std::pair<Color, Color>& range) {
    const float r = ParticleRandom::Uniform(range.first.r, range.second.r);
    const float g = ParticleRandom::Uniform(range.first.g, range.second.g);
    const float b = ParticleRandom::Uniform(range.first.b, range.second.b);
    const float a = ParticleRandom::Uniform(range.first.a, range.second.a);
    return Color(r, g, b, a);
}

void ParticleSystem::resizeSnapshots_(Snapshot& snapshot, unsigned count) {
    snapshot.velocity.resize(count);
    snapshot.scale.resize(count);
    snapshot.angularVelocity.resize(count);
    snapshot.color.resize(count, Key<Color>{0.0f, WHITE});
}

void ParticleSystem::resizeParticles_(unsigned count) {
    Particles& p = particles_;
    p.ages.resize(count, 0.0f);
    p.lifeTimes.resize(count, 0.0f);
    p.positions.resize(count);
    p.velocities.resize(count);
    p.scales.resize(count);
    p.rotations.resize(count);
    p.angularVelocities.resize(count);
    p.colors.resize(count, WHITE);
    p.nextLive.resize(count, 0);
    resizeSnapshots_(previousKeys_, count);
    resizeSnapshots_(nextKeys_, count);
    keyIndices_.velocity.resize(count, 0);
    keyIndices_.scale.resize(count, 0);
    keyIndices_.angularVelocity.resize(count, 0);
    keyIndices_.color.resize(count, 0);
}

void ParticleSystem::clearParticles_() {
    resizeParticles_(0);
    particles_.freeSlots.clear();
    particles_.firstLive = None;
}

bool ParticleSystem::Init(unsigned count) {
    resizeParticles_(count);
    std::iota(particles_.nextLive.begin(), particles_.nextLive.end(), 0u);
    // Ascending indices already form a min-heap: the same as pushing them one by one.
    particles_.freeSlots.resize(count);
    std::iota(particles_.freeSlots.begin(), particles_.freeSlots.end(), 0u);
    particles_.firstLive = None;
    if (renderer_ != nullptr) {
        (void)renderer_->Init(count);   // the pool is usable whatever the renderer reports
    }
    return true;
}

bool ParticleSystem::Resize(unsigned count) {
    if (renderer_ != nullptr) {
        renderer_->Deinit();
    }
    clearParticles_();
    return Init(count);
}

void ParticleSystem::Deinit() {
    if (renderer_ != nullptr) {
        renderer_->Deinit();
    }
    delete renderer_;
    renderer_ = nullptr;
    delete emitter_;
    emitter_ = nullptr;
    clearParticles_();
}

uint32_t ParticleSystem::spawnParticle_() {
    std::vector<uint32_t>& free = particles_.freeSlots;
    std::pop_heap(free.begin(), free.end(), std::greater<uint32_t>());
    const uint32_t i = free.back();
    free.pop_back();
    std::vector<uint32_t>& next = particles_.nextLive;
    next[i] = particles_.firstLive;
    // A live slot links upward (or to None), so its link is above its own index.
    for (uint32_t j = i; j-- > 0;) {
        if (next[j] > j) {
            next[i] = next[j];
            next[j] = i;
            return i;
        }
    }
    particles_.firstLive = i;
    return i;
}

uint32_t ParticleSystem::killParticle_(uint32_t i, uint32_t previous) {
    std::vector<uint32_t>& next = particles_.nextLive;
    if (i == particles_.firstLive) {
        particles_.firstLive = next[i];
        previous = None;
    } else {
        // The walk knows the live slot before i; without it, the nearest live slot below.
        if (previous == None || next[previous] != i) {
            previous = i - 1;   // i is not the first live slot, so a live slot lies below it
            while (next[previous] == previous) {
                --previous;
            }
        }
        next[previous] = next[i];
    }
    next[i] = i;
    particles_.freeSlots.push_back(i);
    std::push_heap(particles_.freeSlots.begin(), particles_.freeSlots.end(), std::greater<uint32_t>());
    return previous;
}

namespace {

// Starts a particle's keys of one table: the first key and the one after it (a single key
// holds its value to t = 1). An empty table gives the property's constant.
template <class T, class Frame, class Draw>
void startKeys(const std::vector<Frame>& table, ParticleSystem::Key<T>& previous, ParticleSystem::Key<T>& next,
               const T& constant, Draw draw) {
    if (table.empty()) {
        previous = {0.0f, constant};
        next = {1.0f, constant};
        return;
    }
    previous = {table[0].time, draw(table[0].value)};
    if (table.size() >= 2) {
        next = {table[1].time, draw(table[1].value)};
    } else {
        next = {1.0f, previous.value};
    }
}

// Moves a particle's keys on while t lies past the next key, stopping at the table's end.
template <class T, class Frame, class Draw>
void advanceKeys(const std::vector<Frame>& table, ParticleSystem::Key<T>& previous, ParticleSystem::Key<T>& next,
                 uint32_t& index, float t, Draw draw) {
    while (t > next.time) {
        if (index + 1 >= table.size()) {
            return;
        }
        ++index;
        previous = next;
        next = {table[index].time, draw(table[index].value)};
    }
}

}  // namespace

void ParticleSystem::Emit(unsigned count) {
    const auto perComponent = [](const auto& range) { return getRandomValue_(range); };
    Particles& p = particles_;
    for (int32_t k = 0; k < static_cast<int32_t>(count) && !p.freeSlots.empty(); ++k) {
        const uint32_t i = spawnParticle_();
        if (emitter_ != nullptr) {
            emitter_->InitParticle(p, i);
        } else {
            p.positions[i] = Vector3(0, 0, 0);
        }
        if (!local_) {
            p.positions[i] = transform_ * p.positions[i];
        }
        p.ages[i] = 0.0f;
        p.lifeTimes[i] = ParticleRandom::Uniform(lifeTime_.first, lifeTime_.second);
        p.rotations[i] = getRandomValue_(startRotation_);
        keyIndices_.velocity[i] = 1;
        keyIndices_.scale[i] = 1;
        keyIndices_.angularVelocity[i] = 1;
        keyIndices_.color[i] = 1;
        startKeys(angularVelocityFrames_, previousKeys_.angularVelocity[i], nextKeys_.angularVelocity[i], NO_VELOCITY,
                  perComponent);
        startKeys(colorFrames_, previousKeys_.color[i], nextKeys_.color[i], WHITE, perComponent);
        startKeys(scaleFrames_, previousKeys_.scale[i], nextKeys_.scale[i], UNIT_SCALE, drawScale);
        startKeys(velocityFrames_, previousKeys_.velocity[i], nextKeys_.velocity[i], NO_VELOCITY, perComponent);
        if (renderer_ != nullptr) {
            renderer_->OnSpawn(p, i);
        }
    }
}

void ParticleSystem::interpolate_(uint32_t i, float t) {
    const auto perComponent = [](const auto& range) { return getRandomValue_(range); };
    Particles& p = particles_;
    if (t > nextKeys_.velocity[i].time) {
        advanceKeys(velocityFrames_, previousKeys_.velocity[i], nextKeys_.velocity[i], keyIndices_.velocity[i], t,
                    perComponent);
    }
    p.velocities[i] = interpolate(previousKeys_.velocity[i], nextKeys_.velocity[i], t);
    if (t > nextKeys_.scale[i].time) {
        advanceKeys(scaleFrames_, previousKeys_.scale[i], nextKeys_.scale[i], keyIndices_.scale[i], t, drawScale);
    }
    p.scales[i] = interpolate(previousKeys_.scale[i], nextKeys_.scale[i], t);
    if (t > nextKeys_.angularVelocity[i].time) {
        advanceKeys(angularVelocityFrames_, previousKeys_.angularVelocity[i], nextKeys_.angularVelocity[i],
                    keyIndices_.angularVelocity[i], t, perComponent);
    }
    p.angularVelocities[i] = interpolate(previousKeys_.angularVelocity[i], nextKeys_.angularVelocity[i], t);
    if (t > nextKeys_.color[i].time) {
        advanceKeys(colorFrames_, previousKeys_.color[i], nextKeys_.color[i], keyIndices_.color[i], t, perComponent);
    }
    p.colors[i] = interpolate(previousKeys_.color[i], nextKeys_.color[i], t);
}

void ParticleSystem::Update(float dt) {
    if (renderer_ != nullptr) {
        renderer_->Update(dt);
    }
    if (enabled_) {
        spawnTimer_ -= dt;
        if (spawnTimer_ <= 0.0f) {
            // The interval is drawn before the amount; the overshoot is dropped.
            spawnTimer_ = ParticleRandom::Uniform(spawnInterval_.first, spawnInterval_.second);
            Emit(static_cast<unsigned>(Math::Random(spawnAmount_.first, spawnAmount_.second)));
        }
    }

    Particles& p = particles_;
    const Matrix& placement = local_ ? Matrix::Identity : transform_;
    const Matrix inverse = placement.AffineInversed();
    uint32_t i = p.firstLive;
    uint32_t before = None;   // the live slot visited last
    while (i != None) {
        p.ages[i] += dt;
        if (p.ages[i] > p.lifeTimes[i]) {
            p.ages[i] = p.lifeTimes[i];
            if (renderer_ != nullptr) {
                renderer_->OnDespawn(p, i);
            }
            before = killParticle_(i, before);
            i = before == None ? p.firstLive : p.nextLive[before];
            continue;
        }
        // A lifetime of zero or below counts as over: t = 1 rather than 0 / 0.
        const float t = p.lifeTimes[i] > 0.0f ? std::clamp(p.ages[i] / p.lifeTimes[i], 0.0f, 1.0f) : 1.0f;
        interpolate_(i, t);

        Vector3 velocity = p.velocities[i];
        if (emitter_ != nullptr) {
            throughFrame(placement, emitter_->LocalSpace(inverse * p.positions[i]), inverse, velocity);
        }
        p.positions[i] += velocity * dt;
        p.rotations[i] += p.angularVelocities[i] * dt;
        before = i;
        i = p.nextLive[i];
    }
}

void ParticleSystem::Render(RenderQueue& queue) {
    if (renderer_ != nullptr) {
        renderer_->Render(particles_, queue, transform_, local_);
    }
}

}  // namespace Talvek
