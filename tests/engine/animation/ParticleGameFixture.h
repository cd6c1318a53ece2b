// A baked world run headless through the Game for the particle end-to-end tests: the state
// loads the world at the first handshake and updates it on the update thread, where a probe
// may look at it after each update. What a probe records is read by the test once the probe
// has stopped (after the handshake that ends its last frame).
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "engine/animation/ParticleSystemSystem.h"
#include "engine/foundation/app/Game.h"
#include "engine/foundation/app/GameStateManager.h"
#include "engine/foundation/data/DataLocation.h"
#include "engine/graphics/render/SimpleCullStrategy.h"
#include "engine/world/ComponentTypes.h"
#include "engine/world/GameFactory.h"
#include "engine/world/World.h"
#include "tests/support/TestPaths.h"

namespace Talvek::Test {

class ParticleWorldState : public GameState {
public:
    // Called on the update thread after each update with the world and the seconds it has run.
    using Probe = std::function<void(World&, float elapsed)>;

    ParticleWorldState(std::string path, Probe probe) : path_(std::move(path)), probe_(std::move(probe)) {}

    void OnEnter() override {}
    void OnExit() override {}
    void OnLoad() override {
        GameFactory* factory = Game::Instance().GameFactory();
        factory->CreateWorld(world_);
        (void)world_->InitThread();   // the Game has a handshake
        loaded_ = world_->InitFile(DataLocation(path_));
        world_->cullStrategy_ = new SimpleCullStrategy(world_);
        world_->cullStrategy_->Init();
    }
    void OnInit() override {}
    void OnUpdate(float dt) override {
        world_->Update(dt);
        elapsed_ += dt;
        if (probe_) {
            probe_(*world_, elapsed_);
        }
    }
    void OnDeinit() override {}
    void OnUnload() override {
        world_->Deinit();
        Game::Instance().GameFactory()->DestroyWorld(world_);
    }

    bool Loaded() const { return loaded_; }

private:
    std::string path_;
    Probe probe_;
    bool loaded_ = false;
    float elapsed_ = 0.0f;
    World* world_ = nullptr;
};

class ParticleGameFixture : public ::testing::Test {
public:
    static constexpr int Width = 320;
    static constexpr int Height = 240;

protected:
    void SetUp() override {
        GameFactory::RegisterUserSystems(GAME_SYSTEM_COUNT, ComponentTypeNames, ComponentTypeNameTable);
        game_.Size(Vector2(Width, Height));
        ASSERT_TRUE(DataLocation::AddLocation(DataDir()));
    }

    // Runs frames until done() holds (read on the main thread: it should test an atomic) or
    // a minute has passed, then two more, so the probe's last frame has ended. Headless
    // frames take well under a millisecond, so the limit is one of time, not of frames.
    template <class Done>
    void RunUntil(Done done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            game_.Update();
        }
        game_.Update();
        game_.Update();
    }

    // The particle system of the named entity, or null.
    static ParticleSystem* ParticlesOf(World& world, const std::string& name) {
        EntityHandle entity;
        world.EntityByName(entity, name);
        ParticleSystemHandle handle;
        entity.GetParticleSystem(handle);
        return handle.Exists() ? handle.GraphicsParticleSystem() : nullptr;
    }

    Game& game_ = Game::Instance();
};

}  // namespace Talvek::Test
