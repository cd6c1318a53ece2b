// 200 boids over 600 frames (ten seconds): the flocking system's update (columns, handles,
// transforms written) against a struct-of-arrays loop doing the same maths on plain arrays.
// Run: TalvekBench --benchmark_filter=Flock
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/math/Random.h"
#include "engine/world/GameFactory.h"
#include "engine/world/World.h"
#include "game/framework/GameComponentTypes.h"
#include "game/movement/FlockingSystem.h"
#include "tests/engine/world/ConceptFixture.h"
#include "tests/game/physics/ComponentRecord.h"

namespace Quillmoor {
namespace {

using Talvek::Vector3;
using Testing::Record;

// Both runs share this count. The plain loop visits 200 × 199 = 39,800 ordered pairs a frame, so
// its cost grows with the square of this number.
constexpr int Boids = 200;
constexpr float Dt = 1.0f / 60.0f;

// Start points spread over a 6 × 2 × 6 box, the same for both runs.
std::vector<Vector3> startPoints() {
    // The fixed seed makes each call return the same list. The three draws per point stand in
    // separate statements because C++ leaves the order of evaluating constructor arguments open.
    Talvek::Random random(5);
    std::vector<Vector3> points;
    for (int i = 0; i < Boids; ++i) {
        // The remainder gives steps of 0.01: a draw ending in 450 becomes 4.5 - 3 = 1.5, and the
        // largest, 599, becomes 2.99.
        const float x = float(random.Next() % 600) / 100.0f - 3.0f;
        const float y = float(random.Next() % 200) / 100.0f;
        const float z = float(random.Next() % 600) / 100.0f - 3.0f;
        points.push_back(Vector3(x, y, z));
    }
    return points;
}

void BM_FlockingSystem(benchmark::State& state) {
    Talvek::GameFactory::RegisterUserSystems(Quillmoor::GAME_SYSTEM_COUNT, Quillmoor::ComponentTypeNames,
                                             Quillmoor::ComponentTypeNameTable);
    Talvek::World world(Talvek::GameFactory::WORLD_PHASES, 256);
    // The blocks stay alive until the function ends, and each sits behind its own pointer, so
    // growth of the vector never moves a block whose root was handed to the world.
    std::vector<std::unique_ptr<Talvek::Test::ConceptBlock>> blocks;
    auto make = [&](const std::string& name, const std::vector<Record>& components) {
        blocks.push_back(std::make_unique<Talvek::Test::ConceptBlock>(Testing::ConceptOf(name, components)));
        Talvek::EntityHandle out;
        world.CreateEntityImmediate(out, blocks.back()->Root(), Talvek::EntityHandle::None);
    };
    // The goal is made before the boids, which find it by the name given in GoalName.
    make("Base", {Record(Talvek::ComponentTypeId::Transform)});
    for (const Vector3& p : startPoints()) {
        make("Boid", {Record(Talvek::ComponentTypeId::Transform).Set("Position", p),
                      Record(FlockingSystem::Id).Set("GoalName", Talvek::FixedString("Base"))});
    }
    auto* flocking = static_cast<FlockingSystem*>(world.SystemByType(FlockingSystem::Id));
    for (auto _ : state) {
        // Calling the system directly keeps the world's other systems and phases out of the
        // timing.
        flocking->Update(Dt);
    }
    world.Deinit();
}

// The same maths over plain arrays: the defaults of the Flocking attributes, goal at the origin.
void BM_FlockingSoA(benchmark::State& state) {
    const float speed = 3.0f, steer = 5.0f, roll = 5.0f, goalFactor = 0.7f;
    const float cohesionFactor = 0.1f, alignmentFactor = 0.1f, separationFactor = 0.1f;
    // The reaches are kept squared so that the pair tests need no root: 0.25 stands for a distance
    // of 0.5, and 0.01 for 0.1.
    const float cohesion2 = 0.25f, alignment2 = 0.25f, separation2 = 0.01f, eps2 = 1e-8f;
    std::vector<float> px, py, pz, vx(Boids, 0.0f), vy(Boids, 0.0f), vz(Boids, 0.0f);
    std::vector<float> rx(Boids), ry(Boids), rz(Boids);
    for (const Vector3& p : startPoints()) {
        px.push_back(p.x);
        py.push_back(p.y);
        pz.push_back(p.z);
    }
    // Scales a vector to length one in place: (3, 0, 4) has l2 = 25 and becomes (0.6, 0, 0.8). A
    // length of 0.0001 or less gives zero instead, which avoids dividing by nothing.
    auto unit = [eps2](float& x, float& y, float& z) {
        const float l2 = x * x + y * y + z * z;
        if (l2 > eps2) {
            const float inv = 1.0f / std::sqrt(l2);
            x *= inv;
            y *= inv;
            z *= inv;
        } else {
            x = y = z = 0.0f;
        }
    };
    for (auto _ : state) {
        // Boids are updated in place, so a later boid already sees the new position and velocity
        // of those before it. Splitting this into a read and a write pass would change the flight.
        for (int a = 0; a < Boids; ++a) {
            float cx = 0, cy = 0, cz = 0, sx = 0, sy = 0, sz = 0, ax = 0, ay = 0, az = 0;
            int count = 0;
            for (int b = 0; b < Boids; ++b) {
                if (b == a) {
                    continue;
                }
                const float dx = px[b] - px[a], dy = py[b] - py[a], dz = pz[b] - pz[a];
                const float d2 = dx * dx + dy * dy + dz * dz;
                // Boids at practically the same spot ignore each other, which also keeps the
                // separation root below from dividing by zero.
                if (d2 <= eps2) {
                    continue;
                }
                if (d2 <= cohesion2) {
                    cx += px[b];
                    cy += py[b];
                    cz += pz[b];
                    ++count;
                }
                // Each close neighbour pushes with the same strength whatever its distance: an
                // offset of (0.03, 0, 0.04) has length 0.05 and adds (-0.6, 0, -0.8).
                if (d2 <= separation2) {
                    const float inv = 1.0f / std::sqrt(d2);
                    sx -= dx * inv;
                    sy -= dy * inv;
                    sz -= dz * inv;
                }
                if (d2 <= alignment2) {
                    const float v2 = vx[b] * vx[b] + vy[b] * vy[b] + vz[b] * vz[b];
                    // Only the neighbour's direction counts, not its speed. At rest it has none
                    // and is left out, as in the first frame for neighbours not yet updated.
                    if (v2 > eps2) {
                        const float inv = 1.0f / std::sqrt(v2);
                        ax += vx[b] * inv;
                        ay += vy[b] * inv;
                        az += vz[b] * inv;
                    }
                }
            }
            // The sum holds positions, so the average less the boid's own place gives the pull:
            // neighbours at x = 1.0 and 1.2 seen from 0.9 give 0.2. Without neighbours the zero
            // sum stays zero.
            if (count != 0) {
                cx = cx / float(count) - px[a];
                cy = cy / float(count) - py[a];
                cz = cz / float(count) - pz[a];
            }
            unit(cx, cy, cz);
            unit(sx, sy, sz);
            unit(ax, ay, az);
            float gx = -px[a], gy = -py[a], gz = -pz[a];
            unit(gx, gy, gz);
            float dx = cohesionFactor * cx + separationFactor * sx + alignmentFactor * ax + goalFactor * gx;
            float dy = cohesionFactor * cy + separationFactor * sy + alignmentFactor * ay + goalFactor * gy;
            float dz = cohesionFactor * cz + separationFactor * sz + alignmentFactor * az + goalFactor * gz;
            unit(dx, dy, dz);
            dx *= speed;
            dy *= speed;
            dz *= speed;
            // Each frame closes 5/60, about 8%, of the gap to the wanted velocity: from rest
            // towards 3 the first step gives 0.25. The position then moves with this new velocity.
            vx[a] += (dx - vx[a]) * steer * Dt;
            vy[a] += (dy - vy[a]) * steer * Dt;
            vz[a] += (dz - vz[a]) * steer * Dt;
            px[a] += vx[a] * Dt;
            py[a] += vy[a] * Dt;
            pz[a] += vz[a] * Dt;
            float fx = vx[a], fy = vy[a], fz = vz[a];
            unit(fx, fy, fz);
            float sideX = fz, sideY = 0.0f, sideZ = -fx;   // UnitY × f
            unit(sideX, sideY, sideZ);
            // The sideways part of the velocity gap still left after steering; the side vector is
            // level, so there is no y term. Flying straight up or down gives a zero side and no
            // bank.
            const float bank = (dx - vx[a]) * sideX + (dz - vz[a]) * sideZ;
            // Rounding can push a unit component just past 1, where asin would return NaN, hence
            // the clamp. The factor turns radians into degrees.
            rx[a] = -std::asin(std::clamp(fy, -1.0f, 1.0f)) * 57.29578f;
            ry[a] = std::atan2(fz, fx) * 57.29578f + 90.0f;
            rz[a] = -roll * bank;
        }
        benchmark::DoNotOptimize(px.data());
        benchmark::DoNotOptimize(rx.data());
    }
}

// A fixed number of frames from the same start, so both runs follow the same flight (the
// neighbour counts, and so the work per frame, change as the flock gathers).
BENCHMARK(BM_FlockingSystem)->Iterations(600)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FlockingSoA)->Iterations(600)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace Quillmoor
