// A world built in code holding one player entity ("Player": transform, body, sphere,
// jumpable, combatant of the player's side, player component), a keyboard the test presses
// frame by frame, and fixed 1/60 s frames. The game's real frame time is set to the same step,
// as the death sequence counts real seconds.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine/app/Game.h"
#include "engine/foundation/os/InputManager.h"
#include "engine/foundation/os/Keyboard.h"
#include "game/combat/CombatSystem.h"
#include "game/physics/JumpableEntitySystem.h"
#include "game/player/LaylaSystem.h"
#include "tests/game/physics/EntityFixture.h"

namespace Quillmoor::TestInput {

// A keyboard whose keys a test holds and lets go, registered for as long as it lives.
class InjectedKeyboard : public Talvek::KeyboardBase {
public:
    InjectedKeyboard() { Talvek::InputManager::Instance().OnCreateInstance(this); }
    ~InjectedKeyboard() override { Talvek::InputManager::Instance().OnDestroyInstance(this); }
    InjectedKeyboard(const InjectedKeyboard&) = delete;
    InjectedKeyboard& operator=(const InjectedKeyboard&) = delete;

    void Hold(unsigned key, bool down) { held_[key] = down ? 1 : 0; }
    // The next frame's state: what is held now.
    void Step() {
        previous_ = current_;
        current_ = held_;
    }
    bool Triggered(unsigned k) const override { return k < KeyCount && current_[k] && !previous_[k]; }
    bool Released(unsigned k) const override { return k < KeyCount && !current_[k] && previous_[k]; }
    // Down now; with StrictHold, down now and in the frame before, as the real keyboard has it.
    bool Pressed(unsigned k) const override { return k < KeyCount && current_[k] && (!strict_ || previous_[k]); }
    void StrictHold(bool on) { strict_ = on; }

private:
    std::array<uint8_t, KeyCount> held_{};
    bool strict_ = false;
};

}  // namespace Quillmoor::TestInput

namespace Quillmoor::Testing {

class LaylaFixture : public EntityFixture {
protected:
    static constexpr float DT = 1.0f / 60.0f;
    static constexpr unsigned KeyW = 87, KeyS = 83, KeyA = 65, KeyD = 68, KeySpace = 32;

    void SetUp() override {
        EntityFixture::SetUp();
        Talvek::Game::Instance().FrameTime(DT);
        Talvek::Game::Instance().TimeMultiplier(1.0f);
        LaylaSystem::Invulnerable(false);
        LaylaSystem::FreeMana(false);
    }
    void TearDown() override {
        Talvek::Game::Instance().TimeMultiplier(1.0f);
        EntityFixture::TearDown();
    }

    // The player at the position, its component records extended by the test's.
    Talvek::EntityHandle makePlayer(const Talvek::Vector3& at, const std::vector<std::pair<std::string, float>>& floats = {},
                                    unsigned initialState = 0, const Talvek::Vector3& initialVelocity = {1, 0, 0}) {
        using ComponentTypeId::KinematicBody;
        Record layla(LaylaSystem::Id);
        for (const auto& [name, value] : floats) {
            layla.Set(name, value);
        }
        layla.Set("InitialState", initialState).Set("InitialVelocity", initialVelocity);
        player_ = make("Player",
                       {transformAt(at),
                        Record(KinematicBody).Set("CollisionLayerEnvironment", uint8_t{1}).Set("CollisionLayer0", uint8_t{1}),
                        Record(ComponentTypeId::ColliderSphere).Set("Radius", 0.4f),
                        Record(JumpableEntitySystem::Id).Set("NoJump", uint8_t{1}),
                        Record(CombatSystem::Id)
                            .Set("CombatType", Talvek::FixedString("PLAYER"))
                            .Set("Health", 100.0f)
                            .Set("Radius", 0.4f),
                        layla});
        return player_;
    }

    LaylaHandle layla() const { return handleOf<LaylaHandle>(player_); }
    CombatHandle combat() const { return handleOf<CombatHandle>(player_); }
    Talvek::Vector3 position() const { return handleOf<Talvek::TransformHandle>(player_).WorldPosition(); }
    int state() const { return layla().State(); }
    Talvek::Vector3 velocity() const { return layla().Record().velocity; }

    // n frames with the keys as held.
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            keys_.Step();
            frame(DT);
        }
    }
    // A hit as a combat event leaves it: health lowered, reaction code, direction.
    void hit(float damage, int32_t reaction, const Talvek::Vector3& direction = {1, 0, 0}) {
        CombatHandle c = combat();
        c.Health(c.Health() - damage);
        c.ReactionCode(reaction);
        c.KnockbackDirection(direction);
        c.HitThisFrame(1);
    }

    TestInput::InjectedKeyboard keys_;
    Talvek::EntityHandle player_;
};

}  // namespace Quillmoor::Testing
