// The user interface's cost in a frame. A level-sized world (300 transforms in chains of
// three, the heads-up bar with its seven pictures, the letterbox and the cinematic rig, a
// fade, a subtitle line, the banner and prompt slots, a main camera and 50 interaction icons
// over objects in view) updated with the UI components live, against the same world with
// them taken out. And 500 icons against a plain loop of their distance, view-plane and
// projection maths.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/Game.h"
#include "engine/foundation/math/Matrix.h"
#include "engine/foundation/math/Vector4.h"
#include "engine/graphics/device/GraphicsSystem.h"
#include "engine/graphics/render/CameraSystem.h"
#include "engine/world/GameFactory.h"
#include "engine/world/World.h"
#include "game/framework/GameComponentTypes.h"
#include "game/ui/CinematicSystem.h"
#include "game/ui/FadeSystem.h"
#include "game/ui/SubtitlesSystem.h"
#include "game/ui/UIBarFamilyControllerSystem.h"
#include "game/ui/UIBossControllerSystem.h"
#include "game/ui/UIOverlayInteractIconSystem.h"
#include "game/ui/UITutorialControllerSystem.h"
#include "tests/engine/world/ConceptFixture.h"
#include "tests/game/physics/ComponentRecord.h"

namespace Quillmoor {
namespace {

using Talvek::EntityHandle;
using Talvek::Vector3;
using Testing::Record;
namespace Type = Talvek::ComponentTypeId;

constexpr float Dt = 1.0f / 60.0f;

Record at(const Vector3& p) { return Record(Type::Transform).Set("Position", p); }
std::vector<Record> picture(const Vector3& p) {
    return {at({0, 0, 0}), Record(Type::UIResize).Set("Position", p), Record(Type::Sprite)};
}

// A world of game systems with a graphics system that is never started.
class BenchWorld {
public:
    BenchWorld() {
        Talvek::GameFactory::RegisterUserSystems(Quillmoor::GAME_SYSTEM_COUNT, Quillmoor::ComponentTypeNames,
                                                 Quillmoor::ComponentTypeNameTable);
        graphics_.Preinit(Talvek::Vector2(640, 480), false, false);
        factory_.RegisterGraphicsSystems(&graphics_, nullptr, nullptr, nullptr);
        world_.Factory(&factory_);
        Talvek::Game::Instance().FrameTime(Dt);
        Talvek::Game::Instance().Size(Talvek::Vector2(640, 480));
    }
    ~BenchWorld() { world_.Deinit(); }
    BenchWorld(const BenchWorld&) = delete;
    BenchWorld& operator=(const BenchWorld&) = delete;

    EntityHandle Make(const std::string& name, const std::vector<Record>& components,
                      unsigned parent = EntityHandle::None) {
        blocks_.push_back(std::make_unique<Talvek::Test::ConceptBlock>(Testing::ConceptOf(name, components)));
        EntityHandle out;
        world_.CreateEntityImmediate(out, blocks_.back()->Root(), parent);
        return out;
    }
    // Takes out every component of the type (the entities stay).
    void Remove(unsigned type) {
        Talvek::EntitySystem* system = world_.SystemByType(type);
        if (system == nullptr) {
            return;
        }
        for (auto it = system->ActiveComponentIterator(); it.Valid();) {
            unsigned* component = system->ComponentHandle(*it);
            ++it;
            system->DestroyComponent(component);
        }
    }
    Talvek::World& World() { return world_; }

private:
    Talvek::GraphicsSystem graphics_;
    Talvek::GameFactory factory_;
    Talvek::World world_{Talvek::GameFactory::WORLD_PHASES, 256};
    std::vector<std::unique_ptr<Talvek::Test::ConceptBlock>> blocks_;
};

void buildIcons(BenchWorld& w, int icons) {
    w.Make("MainCamera", {at({0, 0, 0}), Record(Type::Camera).Set("IsMainCamera", uint32_t{1})});
    w.Make("Player", {at({0, 0, 20})});
    for (int i = 0; i < icons; ++i) {
        const std::string target = "Object" + std::to_string(i);
        w.Make(target, {at({float(i % 10) - 5.0f, float(i / 10 % 10) - 5.0f, 20})});
        std::vector<Record> icon = picture({0, 0, 1});
        icon.push_back(Record(UIOverlayInteractIconSystem::Id).Set("TargetName", Talvek::FixedString(target)).Set("VisibleRange", 50.0f));
        w.Make("Icon" + std::to_string(i), icon);
    }
}

void levelFrame(benchmark::State& state, bool uiLive) {
    BenchWorld w;
    for (int chain = 0; chain < 100; ++chain) {
        EntityHandle parent = w.Make("Prop", {at({float(chain), 0, 0})});
        for (int link = 0; link < 2; ++link) {
            parent = w.Make("Part", {at({0, 1, 0})}, parent.Handle());
        }
    }
    for (const char* name : {"UIBarBG", "UIAvatar", "UIHPBar", "UIHPBG", "UIMPBar", "UIMPBarLength", "UIMPBG"}) {
        w.Make(name, picture({-0.5f, 0.8f, 0.3f}));
    }
    w.Make("UIBarFamilyEntity", {Record(UIBarFamilyControllerSystem::Id)});
    const EntityHandle pivot = w.Make("CameraPivot", {at({0, 0, 0})});
    w.Make("RigCamera", {at({0, 0, -10})}, pivot.Handle());
    w.Make("UILetterBoxTop", picture({0, 1.1f, 0.1f}));
    w.Make("UILetterBoxBottom", picture({0, -1.1f, 0.1f}));
    w.Make("Cinematic", {Record(CinematicSystem::Id)});
    std::vector<Record> fade = picture({0, 0, -1});
    fade.push_back(Record(FadeSystem::Id));
    w.Make("UIFade", fade);
    w.Make("UISubtitlesOverlay", picture({0, -0.6f, 0.2f}));
    w.Make("SubtitleLine", {at({0, 0, 0}), Record(Type::BitmapText), Record(SubtitlesSystem::Id)});
    w.Make("UIBossName", picture({0, 0.5f, 0.3f}));
    w.Make("Banner", {Record(UIBossControllerSystem::Id)});
    w.Make("Tutorial", {Record(UITutorialControllerSystem::Id)});
    buildIcons(w, 50);
    if (!uiLive) {
        for (unsigned type : {UIBarFamilyControllerSystem::Id, CinematicSystem::Id, FadeSystem::Id, SubtitlesSystem::Id,
                              UIBossControllerSystem::Id, UITutorialControllerSystem::Id, UIOverlayInteractIconSystem::Id}) {
            w.Remove(type);
        }
    }
    UIBarFamilyControllerHandle bar;
    EntityHandle hud;
    w.World().EntityByName(hud, "UIBarFamilyEntity");
    bar = hud.Get<UIBarFamilyControllerHandle>();
    int n = 0;
    for (auto _ : state) {
        if (bar.Exists() && uiLive) {
            bar.SetHealth((n++ % 100) * 0.01f);   // the player hands the bar her health every frame
        }
        w.World().Update(Dt);
    }
}

void BM_LevelFrameWithUI(benchmark::State& state) { levelFrame(state, true); }
void BM_LevelFrameWithUIInactive(benchmark::State& state) { levelFrame(state, false); }
BENCHMARK(BM_LevelFrameWithUI);
BENCHMARK(BM_LevelFrameWithUIInactive);

constexpr int ManyIcons = 500;

void BM_Icons500(benchmark::State& state) {
    BenchWorld w;
    buildIcons(w, ManyIcons);
    w.World().Update(Dt);
    auto* icons = static_cast<UIOverlayInteractIconSystem*>(w.World().SystemByType(UIOverlayInteractIconSystem::Id));
    for (auto _ : state) {
        icons->Update(Dt);
    }
}
BENCHMARK(BM_Icons500);

// The same decisions as a bare loop over arrays: distance, the view's planes, the projection.
void BM_IconMathsPlainLoop500(benchmark::State& state) {
    BenchWorld w;
    buildIcons(w, ManyIcons);
    w.World().Update(Dt);
    const Talvek::CameraHandle camera = Talvek::CameraSystem::MainCamera();
    const Talvek::Matrix projectionView = camera.Projection() * camera.View();
    std::vector<Vector3> targets(ManyIcons), trackers(ManyIcons, Vector3(0, 0, 20)), placed(ManyIcons);
    std::vector<float> opacity(ManyIcons), timer(ManyIcons);
    for (int i = 0; i < ManyIcons; ++i) {
        targets[i] = Vector3(float(i % 10) - 5.0f, float(i / 10 % 10) - 5.0f, 20);
    }
    for (auto _ : state) {
        for (int i = 0; i < ManyIcons; ++i) {
            timer[i] += Dt;
            opacity[i] = std::min(timer[i] / 0.5f, 1.0f);
            Vector3 device;
            const bool shown = (targets[i] - trackers[i]).LengthSquared() <= 2500.0f &&
                               UIOverlayInteractIconSystem::InView(projectionView, targets[i], device);
            timer[i] = (shown ? opacity[i] : 1.0f - opacity[i]) * 0.5f;
            if (shown) {
                placed[i] = Vector3(device.x, device.y, 1);
            }
        }
        benchmark::DoNotOptimize(placed.data());
    }
}
BENCHMARK(BM_IconMathsPlainLoop500);

}  // namespace
}  // namespace Quillmoor
