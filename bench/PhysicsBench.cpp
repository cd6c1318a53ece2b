// The physics step with 500 moving bodies on a level-sized tile map against the same step
// with none (per body: the difference over 500), and a grid query of the static spheres near
// a moving sphere against a brute-force pass over the same 2,000 spheres.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/foundation/math/Math.h"
#include "engine/foundation/math/Matrix.h"
#include "engine/foundation/math/Random.h"
#include "game/framework/TileMap.h"
#include "game/physics/Collider.h"
#include "game/physics/KinematicBody.h"
#include "game/physics/PhysicsBody.h"
#include "game/physics/PhysicsWorld.h"

namespace Quillmoor {
namespace {

using Talvek::Math;
using Talvek::Matrix;
using Talvek::Vector3;

constexpr unsigned Env = PhysicsBody::Enabled | PhysicsBody::CollisionLayerEnvironment |
                         PhysicsBody::CollisionLayer0;

// A tile map shaped like the demo level: 16 x 12 cells, two walled rooms side by side, a
// raised corner and a pit.
void makeLevelMap() {
    TileMap& map = TileMap::Instance();
    if (!map.Create(16, 12, 2)) {
        return;
    }
    const TileMapView* view = map.View();
    for (uint32_t z = 1; z < 11; ++z) {
        for (uint32_t x = 1; x < 15; ++x) {
            uint8_t flags = TileFlag::Walkable;
            flags |= (x == 1 || x == 8) ? TileFlag::WallWest : 0;
            flags |= (x == 7 || x == 14) ? TileFlag::WallEast : 0;
            flags |= z == 1 ? TileFlag::WallSouth : 0;
            flags |= z == 10 ? TileFlag::WallNorth : 0;
            const bool pit = x >= 10 && x <= 12 && z >= 3 && z <= 5;
            view->cellFlags[z * 16 + x] = pit ? TileFlag::Water : flags;
            view->cellGround[2 * (z * 16 + x) + 1] = (x <= 4 && z >= 7) ? 129 : (pit ? 124 : 128);
        }
    }
}

void BM_PhysicsStep(benchmark::State& state) {
    const int bodies = static_cast<int>(state.range(0));
    Talvek::Random::Shared().Seed(7);
    makeLevelMap();
    PhysicsWorld& world = PhysicsWorld::Instance();
    std::vector<KinematicBody*> movers;
    for (int i = 0; i < bodies; ++i) {
        const bool left = i % 2 == 0;
        const Vector3 at(Math::Random(left ? 1.5f : 8.5f, left ? 6.5f : 13.5f), 0, Math::Random(1.5f, 9.5f));
        KinematicBody* body = world.AddKinematicBody(at, 0.2f, 1.0f, 0.1f);
        body->flags_ = Env;
        (void)world.AddSphere(body, Matrix::Identity, 0.25f);
        movers.push_back(body);
    }
    world.Build();
    for (auto _ : state) {
        for (KinematicBody* body : movers) {
            body->velocity_ = {Math::Random(-2.0f, 2.0f), 0, Math::Random(-2.0f, 2.0f)};
        }
        world.Step(1.0f / 60.0f);
        world.commitPending_();
        world.flushRemovals_();
    }
    state.counters["bodies"] = bodies;
    world.Clear();
    TileMap::Instance().Unload();
}
BENCHMARK(BM_PhysicsStep)->Arg(0)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

// 2,000 static spheres scattered over a 64 x 64 map and one moving probe placed at random.
class StaticField {
public:
    StaticField() : probeBody_({0, 0, 0}, 0, PhysicsBody::Enabled, 1, 0), probe_(&probeBody_, Matrix::Identity, 0.5f) {
        Talvek::Random::Shared().Seed(11);
        if (TileMap::Instance().Create(64, 64, 1)) {
            for (int i = 0; i < 2000; ++i) {
                KinematicBody* body = world_.AddKinematicBody(
                    {Math::Random(0.0f, 64.0f), 0, Math::Random(0.0f, 64.0f)}, 0, 0, 0);
                (void)world_.AddSphere(body, Matrix::Identity, Math::Random(0.2f, 0.6f));
            }
            world_.Build();
        }
        probeBody_.displacement_ = {0.3f, 0, 0.2f};
        for (int i = 0; i < 256; ++i) {
            places_.push_back({Math::Random(0.0f, 64.0f), 0, Math::Random(0.0f, 64.0f)});
        }
    }
    ~StaticField() {
        world_.Clear();
        TileMap::Instance().Unload();
    }

    // Moves the probe to the next place.
    const ColliderSphere& Next() {
        probeBody_.position_ = places_[next_++ % places_.size()];
        return probe_;
    }
    PhysicsWorld& world_ = PhysicsWorld::Instance();

private:
    PhysicsBody probeBody_;
    ColliderSphere probe_;
    std::vector<Vector3> places_;
    std::size_t next_ = 0;
};

void BM_GridQuery(benchmark::State& state) {
    StaticField field;
    std::vector<Collider*> out;
    for (auto _ : state) {
        field.world_.Grid().Query(field.Next(), out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_GridQuery);

// The same candidates found by testing every static sphere's circle against the probe's
// swept circle.
void BM_GridQueryBruteForce(benchmark::State& state) {
    StaticField field;
    std::vector<Collider*> out;
    for (auto _ : state) {
        const ColliderSphere& probe = field.Next();
        const Vector3 centre = probe.Origin() + probe.body_->displacement_ * 0.5f;
        const float reach = probe.radius_ + probe.body_->displacement_.Length() * 0.5f;
        out.clear();
        for (ColliderSphere* sphere : field.world_.StaticSpheres()) {
            const float r = reach + sphere->radius_;
            if ((sphere->Origin() - centre).LengthSquared() <= r * r) {
                out.push_back(sphere);
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_GridQueryBruteForce);

}  // namespace
}  // namespace Quillmoor
