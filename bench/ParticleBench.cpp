// The particle simulation step: ParticleSystem::Update over 10,000 live particles (four
// tables of four keys, a tangent cylinder emitter) against a plain loop doing the same
// interpolation and motion over plain arrays, and the same step with a tenth of the
// particles expiring and respawning every update against none. Figures are per particle.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/particles/ParticleCylinderEmitter.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/foundation/math/Math.h"
#include "engine/foundation/math/Random.h"

namespace {

using namespace Talvek;

constexpr unsigned COUNT = 10000;
constexpr float DT = 1.0f / 60.0f;

std::vector<ParticleSystem::VectorKeyFrame> fourKeys(const Vector3& low, const Vector3& high) {
    std::vector<ParticleSystem::VectorKeyFrame> keys;
    for (int k = 0; k < 4; ++k) {
        const float f = float(k + 1);
        keys.push_back({float(k) / 3.0f, {low * f, high * f}});
    }
    return keys;
}

// A system of COUNT slots with a tangent cylinder emitter and four tables of four keys;
// particles live for lifeTime seconds; amount particles are spawned every update.
void build(ParticleSystem& system, float lifeTime, int amount) {
    Random::Shared().Seed(3);
    auto* emitter = new ParticleCylinderEmitter;
    emitter->Tangent(true);
    ParticleSystemAttachment::Emitter(system, emitter);
    system.LifeTime({lifeTime, lifeTime});
    system.SpawnInterval({0, 0});
    system.SpawnAmount({amount, amount});
    system.Transform(Matrix::Translation(1, 2, 3));
    system.VelocityFrames(fourKeys({1, 0, 0}, {2, 0.5f, 0.1f}));
    system.ScaleFrames(fourKeys({0.1f, 0.1f, 0.1f}, {0.2f, 0.2f, 0.2f}));
    system.AngularVelocityFrames(fourKeys({0, 0, 10}, {0, 0, 90}));
    std::vector<ParticleSystem::ColorKeyFrame> colours;
    for (int k = 0; k < 4; ++k) {
        colours.push_back({float(k) / 3.0f, {Color(1, 0.5f, 0, 1), Color(1, 0.8f, 0.2f, 1)}});
    }
    system.ColorFrames(colours);
    (void)system.Init(COUNT);
}

void ParticleUpdate(benchmark::State& state) {
    ParticleSystem system;
    build(system, 1e9f, 0);
    system.Enabled(false);
    system.Emit(COUNT);
    for (auto _ : state) {
        system.Update(DT);
        benchmark::DoNotOptimize(system.GetParticles().positions.data());
    }
    state.SetItemsProcessed(state.iterations() * COUNT);
    system.Deinit();
}
BENCHMARK(ParticleUpdate);

// A tenth of the pool expires and respawns every update: lifetimes of 9.5 steps, a tenth
// of the capacity spawned per step.
void ParticleUpdateChurn(benchmark::State& state) {
    ParticleSystem system;
    build(system, 9.5f * DT, COUNT / 10);
    for (int warm = 0; warm < 20; ++warm) {
        system.Update(DT);
    }
    for (auto _ : state) {
        system.Update(DT);
        benchmark::DoNotOptimize(system.GetParticles().positions.data());
    }
    state.SetItemsProcessed(state.iterations() * COUNT);
    system.Deinit();
}
BENCHMARK(ParticleUpdateChurn);

// The baseline: the same ageing, key advance, four interpolations and tangent-frame motion
// as plain loops over plain arrays, every slot live, no list, no virtual call.
struct PlainKeys {
    std::vector<float> previousTime, nextTime;
    std::vector<Vector3> previous, next;
    std::vector<uint32_t> index;
};

void PlainParticleLoop(benchmark::State& state) {
    ParticleSystem source;
    build(source, 1e9f, 0);
    source.Enabled(false);
    source.Emit(COUNT);
    const auto& tables = source.VelocityFrames();
    std::vector<float> ages(COUNT, 0), lives(COUNT, 1e9f);
    std::vector<Vector3> positions = source.GetParticles().positions;
    std::vector<Vector3> velocities(COUNT), scales(COUNT), spins(COUNT), rotations(COUNT);
    std::vector<Vector4> colours(COUNT);
    PlainKeys keys[4];
    for (PlainKeys& k : keys) {
        k.previousTime.assign(COUNT, 0);
        k.nextTime.assign(COUNT, 1.0f / 3.0f);
        k.previous.assign(COUNT, Vector3(1, 0, 0));
        k.next.assign(COUNT, Vector3(2, 0, 0));
        k.index.assign(COUNT, 1);
    }
    const Matrix placement = source.Transform();
    const Matrix inverse = placement.AffineInversed();
    const auto lerp = [](const PlainKeys& k, unsigned i, float t) {
        const float span = k.nextTime[i] - k.previousTime[i];
        const float f = span != 0.0f ? (t - k.previousTime[i]) / span : 1.0f;
        return k.previous[i] + (k.next[i] - k.previous[i]) * f;
    };
    for (auto _ : state) {
        for (unsigned i = 0; i < COUNT; ++i) {
            ages[i] += DT;
            const float t = std::fmin(std::fmax(ages[i] / lives[i], 0.0f), 1.0f);
            for (PlainKeys& k : keys) {
                while (t > k.nextTime[i] && k.index[i] + 1 < tables.size()) {
                    ++k.index[i];
                    k.previousTime[i] = k.nextTime[i];
                    k.previous[i] = k.next[i];
                    k.nextTime[i] = tables[k.index[i]].time;
                    k.next[i] = tables[k.index[i]].value.first;
                }
            }
            velocities[i] = lerp(keys[0], i, t);
            scales[i] = lerp(keys[1], i, t);
            spins[i] = lerp(keys[2], i, t);
            const Vector3 c = lerp(keys[3], i, t);
            colours[i] = Vector4(c.x, c.y, c.z, 1);
            // The tangent frame about the Y axis, then W = M x S x M^-1 on the velocity.
            Vector3 local = inverse * positions[i];
            Vector3 out(local.x, 0, local.z);
            out /= std::sqrt(out.x * out.x + out.z * out.z);
            const Vector3 side = Vector3::UnitY.Cross(out);
            Vector3 v = velocities[i];
            inverse.TransformVector(v);
            v = side * v.x + Vector3::UnitY * v.y + out * v.z;
            placement.TransformVector(v);
            positions[i] += v * DT;
            rotations[i] += spins[i] * DT;
        }
        benchmark::DoNotOptimize(positions.data());
        benchmark::DoNotOptimize(colours.data());
    }
    state.SetItemsProcessed(state.iterations() * COUNT);
    source.Deinit();
}
BENCHMARK(PlainParticleLoop);

}  // namespace
