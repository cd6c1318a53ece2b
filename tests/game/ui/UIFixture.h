// A world of the game's systems with a graphics system that is not started, for the user
// interface systems: pictures (transform, UI-resize, sprite) and other entities built from
// component records, the game's window size and real frame time set by the test, and fixed
// 1/60 s frames.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/app/Game.h"
#include "engine/graphics/device/GraphicsSystem.h"
#include "engine/graphics/ui/SpriteSystem.h"
#include "engine/graphics/ui/UIResizeSystem.h"
#include "engine/world/GameFactory.h"
#include "tests/game/physics/EntityFixture.h"

namespace Quillmoor::Testing {

class UIFixture : public EntityFixture {
protected:
    static constexpr float DT = 1.0f / 60.0f;

    void SetUp() override {
        EntityFixture::SetUp();
        screen(640, 480);
        factory_.RegisterGraphicsSystems(&graphics_, nullptr, nullptr, nullptr);
        world_->Factory(&factory_);
        Talvek::Game::Instance().FrameTime(DT);
        Talvek::Game::Instance().TimeMultiplier(1.0f);
    }
    void TearDown() override {
        EntityFixture::TearDown();
        world_.reset();   // before the factory it points to
        Talvek::Game::Instance().TimeMultiplier(1.0f);
    }

    // The window size, as both the game and the layout read it.
    void screen(float width, float height) {
        graphics_.Preinit(Talvek::Vector2(width, height), false, false);
        Talvek::Game::Instance().Size(Talvek::Vector2(width, height));
    }

    static Record resize(const Talvek::Vector3& position, const Talvek::Vector2& size,
                         const Talvek::Vector2& pivot = {0, 0}) {
        return Record(Talvek::ComponentTypeId::UIResize).Set("Position", position).Set("Size", size).Set("Pivot", pivot);
    }
    static Record sprite(const Talvek::Vector3& diffuse = {1, 1, 1}, float opacity = 1.0f) {
        return Record(Talvek::ComponentTypeId::Sprite).Set("Diffuse", diffuse).Set("Opacity", opacity);
    }
    // A UI picture; more components may follow.
    Talvek::EntityHandle picture(const std::string& name, const Talvek::Vector3& position, const Talvek::Vector2& size,
                                 std::vector<Record> more = {}, const Talvek::Vector3& diffuse = {1, 1, 1},
                                 float opacity = 1.0f) {
        std::vector<Record> records{transformAt({0, 0, 0}), resize(position, size), sprite(diffuse, opacity)};
        records.insert(records.end(), more.begin(), more.end());
        return make(name, records);
    }

    // Frames of DT (the update's dt times the multiplier) for that many seconds of real time.
    void run(float seconds) {
        const int frames = static_cast<int>(std::lround(seconds / DT));
        for (int n = 0; n < frames; ++n) {
            frame(DT * Talvek::Game::Instance().TimeMultiplier());
        }
    }

    template <class Handle>
    Handle of(const char* name) {
        Talvek::EntityHandle entity;
        world_->EntityByName(entity, name);
        return handleOf<Handle>(entity);
    }
    Talvek::SpriteHandle spriteOf(const char* name) { return of<Talvek::SpriteHandle>(name); }
    Talvek::UIResizeHandle resizeOf(const char* name) { return of<Talvek::UIResizeHandle>(name); }

    Talvek::GraphicsSystem graphics_;
    Talvek::GameFactory factory_;
};

}  // namespace Quillmoor::Testing
