/*
 * Counts a splash screen down and then switches to one of three worlds. The kind of world is
 * settled once, when the component is initialised, from the name of the saved game; the update
 * only counts and picks the matching level text. A skip input takes the same path as an expired
 * timer, so both end in the same switch.
 */
#include "game/ui/UISplashFamilyControllerSystem.h"

#include "engine/app/Game.h"
#include "engine/foundation/os/Keyboard.h"
#include "engine/foundation/os/Mouse.h"
#include "engine/world/GameFactory.h"
#include "engine/world/World.h"
#include "game/app/GameDataSystem.h"
#include "game/ui/ScreenFamily.h"

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar registrar(UISplashFamilyControllerSystem::Id, &UISplashFamilyControllerSystem::Create);

bool skipPressed() {
    using Talvek::KeyboardBase;
    using Talvek::MouseBase;
    return KeyboardBase::IsTriggered(27, 0) || KeyboardBase::IsTriggered(13, 0) || KeyboardBase::IsTriggered(32, 0) ||
           MouseBase::IsTriggered(1, 0) || MouseBase::IsTriggered(2, 0);
}
}  // namespace

const bool UISplashFamilyControllerSystem::attributesRegistered_ = [] {
    using S = UISplashFamilyControllerSystem;
    // The three level texts default to empty and the timer to 15 seconds; the timer attribute is
    // also the running countdown, so no copy of the starting value remains.
    RegisterAttribute<S, FixedString, &S::healthyLevel_, &S::defaultText_>("HealthyLevel");
    RegisterAttribute<S, FixedString, &S::unhealthyLevel_, &S::defaultText_>("UnhealthyLevel");
    RegisterAttribute<S, FixedString, &S::swampLevel_, &S::defaultText_>("SwampLevel");
    RegisterAttribute<S, float, &S::timer_, &defaultTimer_>("Timer");
    return true;
}();

Talvek::EntitySystem* UISplashFamilyControllerSystem::Create() { return new UISplashFamilyControllerSystem; }

bool UISplashFamilyControllerSystem::Init() {
    RegisterColumn<&defaultText_>(healthyLevel_);
    RegisterColumn<&defaultText_>(unhealthyLevel_);
    RegisterColumn<&defaultText_>(swampLevel_);
    RegisterColumn<&defaultTimer_>(timer_);
    RegisterColumn<nullptr>(kind_);
    return PostInit();
}

bool UISplashFamilyControllerSystem::PostInit() {
    // Set before the first update, because a multiplier left over from the previous world would
    // otherwise still apply to the countdown.
    Talvek::Game::Instance().TimeMultiplier(1.0f);
    RegisterUpdate(2, Talvek::DelegateEx<float, void>::FromMethod<UISplashFamilyControllerSystem,
                                                                  &UISplashFamilyControllerSystem::Update>(this));
    return true;
}

// An empty name counts as healthy. Otherwise the folder is cut off and the text before the first
// '-' is compared whole and case-sensitively: "saves/unhealthy-2" gives "unhealthy", while
// "healthy2-1" gives "healthy2" and so Other. A name without '-' is compared in full.
UISplashFamilyControllerSystem::LevelKind UISplashFamilyControllerSystem::KindOf(const std::string& savedName) {
    if (savedName.empty()) {
        return Healthy;
    }
    const std::size_t slash = savedName.rfind('/');
    const std::string file = slash == std::string::npos ? savedName : savedName.substr(slash + 1);
    const std::string first = file.substr(0, file.find('-'));
    if (first == "healthy") {
        return Healthy;
    }
    return first == "unhealthy" ? Unhealthy : Other;
}

void UISplashFamilyControllerSystem::InitComponent(unsigned* component) {
    // The save is read only when the world holds a save-game component.
    const EntitySystem* saves = World()->SystemByType(GameDataSystem::Id);
    const bool hasSave = saves != nullptr && saves->ActiveComponentIterator().Valid();
    kind_[*component] = hasSave ? KindOf(GameDataSystem::SavedName()) : Healthy;
}

void UISplashFamilyControllerSystem::Update(float dt) {
    // Read once before the loop, so every active component sees the same answer in this frame.
    const bool skip = skipPressed();
    for (auto it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        if (skip) {
            // Zeroing the timer is enough: the subtraction and test below then switch in this same
            // frame, even with a dt of 0.
            timer_[i] = 0.0f;
        }
        timer_[i] -= dt;
        if (timer_[i] <= 0.0f) {
            // Other has no branch of its own; whatever is neither Healthy nor Unhealthy falls
            // through to the swamp level.
            const FixedString& next =
                kind_[i] == Healthy ? healthyLevel_[i] : kind_[i] == Unhealthy ? unhealthyLevel_[i] : swampLevel_[i];
            ScreenFamily::SwitchWorld(next.Str());
        }
    }
}

}  // namespace Quillmoor
