// The engine's particle simulation: a fixed-capacity pool of particles held as parallel
// arrays, a spawn timer drawing its interval and amount from ranges, and four key-frame
// tables (velocity, scale, angular velocity, colour) that shape every particle over its
// normalised age, each particle drawing its own values between a key's minimum and maximum.
// The live particles form one list in ascending slot order; the lowest free slot is always
// taken, so they stay packed at low indices. Storage is sized by Init and Resize only.
// Ownership: the system owns its emitter and its renderer and deletes them in Deinit (the
// destructor does not: copies share the two pointers). Random values come from the engine's
// shared generator.
// Threads: Update, Emit and Render on the update thread; Init, Resize and Deinit on the main
// thread at the handshake (or while a world loads). No lock.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/foundation/math/Color.h"
#include "engine/foundation/math/Matrix.h"
#include "engine/foundation/math/Vector3.h"

namespace Talvek {

class ParticleEmitter;
class ParticleRenderer;
class RenderQueue;

class ParticleSystem {
public:
    // The end of the live list, and firstLive while no particle is alive.
    static constexpr uint32_t None = 0xFFFFFFFFu;

    // The particle storage that the emitter and the renderer receive: one element per slot in
    // every array (freeSlots holds the free slots only). A slot is live exactly when
    // nextLive[i] differs from i; a renderer walks firstLive along nextLive until None.
    struct Particles {
        std::vector<float> ages;              // seconds since spawn; set to the lifetime at expiry
        std::vector<float> lifeTimes;
        std::vector<Vector3> positions;       // world space, or the system's local space when Local
        std::vector<Vector3> velocities;      // units per second, in the emitter's frame
        std::vector<Vector3> scales;
        std::vector<Vector3> rotations;       // degrees
        std::vector<Vector3> angularVelocities;   // degrees per second
        std::vector<Color> colors;
        std::vector<uint32_t> nextLive;       // live: next live slot or None; free: its own index
        std::vector<uint32_t> freeSlots;      // a min-heap
        uint32_t firstLive = None;
    };

    // One key of a table as one particle holds it: the key's time and the value drawn for it.
    template <class T>
    struct Key {
        float time = 0.0f;
        T value{};
    };

    // Per particle, one key of each table.
    struct Snapshot {
        std::vector<Key<Vector3>> velocity;
        std::vector<Key<Vector3>> scale;
        std::vector<Key<Vector3>> angularVelocity;
        std::vector<Key<Color>> color;
    };

    // A key of a table: a time as a fraction of a particle's life (0 at spawn, 1 at expiry)
    // and the range each particle draws its value from.
    template <class T>
    struct KeyFrame {
        float time = 0.0f;
        std::pair<T, T> value;   // (minimum, maximum)
    };
    using VectorKeyFrame = KeyFrame<Vector3>;
    using ColorKeyFrame = KeyFrame<Color>;

    ParticleSystem();
    ParticleSystem(const ParticleSystem&) = default;
    ParticleSystem& operator=(const ParticleSystem&) = default;
    // Frees the arrays and tables only; the emitter and renderer belong to Deinit.
    ~ParticleSystem() = default;

    // Gives an empty system count free slots and calls the renderer's Init; always true.
    bool Init(unsigned count);
    // Drops every particle (no OnDespawn) around the renderer's Deinit and Init; always true.
    bool Resize(unsigned count);
    // Releases the renderer and the emitter and empties the system.
    void Deinit();
    // One simulation step of dt seconds: the renderer's update, at most one timed spawn, then
    // every live particle aged, expired or interpolated and moved.
    void Update(float dt);
    // Hands the particles to the renderer (nothing without one).
    void Render(RenderQueue& queue);
    // Spawns up to count particles (count read as signed: 0 or below spawns none) while free
    // slots remain; the rest is dropped.
    void Emit(unsigned count);

    ParticleEmitter* Emitter() const { return emitter_; }
    ParticleRenderer* Renderer() const { return renderer_; }
    Particles& GetParticles() { return particles_; }
    const Particles& GetParticles() const { return particles_; }
    // Slots of the pool (live and free).
    unsigned Capacity() const { return static_cast<unsigned>(particles_.nextLive.size()); }

    bool Local() const { return local_; }
    void Local(bool local) { local_ = local; }
    // Gates timed spawning only: a disabled system keeps ageing, moving and drawing its
    // particles, Emit still spawns, and the timer resumes where it stopped.
    bool Enabled() const { return enabled_; }
    void Enabled(bool enabled) { enabled_ = enabled; }
    const Matrix& Transform() const { return transform_; }
    void Transform(const Matrix& transform) { transform_ = transform; }
    const std::pair<float, float>& SpawnInterval() const { return spawnInterval_; }
    void SpawnInterval(const std::pair<float, float>& interval) { spawnInterval_ = interval; }
    const std::pair<int32_t, int32_t>& SpawnAmount() const { return spawnAmount_; }
    void SpawnAmount(const std::pair<int32_t, int32_t>& amount) { spawnAmount_ = amount; }
    const std::pair<float, float>& LifeTime() const { return lifeTime_; }
    void LifeTime(const std::pair<float, float>& lifeTime) { lifeTime_ = lifeTime; }
    const std::pair<Vector3, Vector3>& StartRotation() const { return startRotation_; }
    void StartRotation(const std::pair<Vector3, Vector3>& rotation) { startRotation_ = rotation; }

    // The tables read back as stored; the setters copy the keys in and sort them by time.
    const std::vector<VectorKeyFrame>& VelocityFrames() const { return velocityFrames_; }
    void VelocityFrames(const std::vector<VectorKeyFrame>& frames);
    const std::vector<VectorKeyFrame>& ScaleFrames() const { return scaleFrames_; }
    void ScaleFrames(const std::vector<VectorKeyFrame>& frames);
    const std::vector<VectorKeyFrame>& AngularVelocityFrames() const { return angularVelocityFrames_; }
    void AngularVelocityFrames(const std::vector<VectorKeyFrame>& frames);
    const std::vector<ColorKeyFrame>& ColorFrames() const { return colorFrames_; }
    void ColorFrames(const std::vector<ColorKeyFrame>& frames);

private:
    friend class ParticleSystemAttachment;

    // The four tables' per-particle index of the key held in nextKeys_.
    struct KeyIndices {
        std::vector<uint32_t> velocity;
        std::vector<uint32_t> scale;
        std::vector<uint32_t> angularVelocity;
        std::vector<uint32_t> color;
    };

    void resizeParticles_(unsigned count);
    static void resizeSnapshots_(Snapshot& snapshot, unsigned count);
    void clearParticles_();
    uint32_t spawnParticle_();
    // Frees a live slot and returns the live slot before it (None for the first); previous
    // may name that slot when the caller knows it (None: it is searched for).
    uint32_t killParticle_(uint32_t index, uint32_t previous = None);
    static Vector3 getRandomValue_(const std::pair<Vector3, Vector3>& range);
    static Color getRandomValue_(const std::pair<Color, Color>& range);
    void interpolate_(uint32_t i, float t);

    Particles particles_;
    Snapshot previousKeys_;
    Snapshot nextKeys_;
    KeyIndices keyIndices_;
    ParticleEmitter* emitter_ = nullptr;     // owned
    ParticleRenderer* renderer_ = nullptr;   // owned
    Matrix transform_;
    bool local_ = false;
    bool enabled_ = true;
    std::pair<float, float> spawnInterval_{0.0f, 0.0f};
    std::pair<int32_t, int32_t> spawnAmount_{0, 0};
    std::pair<float, float> lifeTime_{0.0f, 0.0f};
    std::pair<Vector3, Vector3> startRotation_;
    std::vector<VectorKeyFrame> velocityFrames_;
    std::vector<VectorKeyFrame> scaleFrames_;
    std::vector<VectorKeyFrame> angularVelocityFrames_;
    std::vector<ColorKeyFrame> colorFrames_;
    float spawnTimer_ = 0.0f;
};

// Hands a particle system the emitter or renderer that a component (or a test) made; the
// system owns the object from then on. A second attachment replaces the pointer without
// deleting the first object. Used where the particle system's component is initialised.
class ParticleSystemAttachment {
public:
    static void Emitter(ParticleSystem& system, ParticleEmitter* emitter) { system.emitter_ = emitter; }
    static void Renderer(ParticleSystem& system, ParticleRenderer* renderer) { system.renderer_ = renderer; }
};

}  // namespace Talvek
