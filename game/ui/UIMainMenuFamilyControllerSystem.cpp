/*
 * Runs the main menu as a small state machine over two columns, live_ and coverTimer_.
 * InitComponent finds the members and the screens the menu can open, binds the button releases and
 * starts the cover at full strength; Update then counts the cover down and decides which buttons
 * work. Confirming a new game or continuing clears live_ and restarts the timer, and when that
 * second countdown ends Update switches to the level named in firstLevel_. Opening another screen
 * leaves both columns alone, so the menu resumes once it closes.
 */
#include "game/ui/UIMainMenuFamilyControllerSystem.h"

#include <cmath>

#include "engine/app/Game.h"
#include "engine/foundation/core/Log.h"
#include "engine/foundation/data/DataLocation.h"
#include "engine/foundation/math/Random.h"
#include "engine/foundation/os/Keyboard.h"
#include "engine/world/GameFactory.h"
#include "game/app/GameDataSystem.h"
#include "game/ui/ScreenFamily.h"

using Talvek::Vector3;

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar registrar(UIMainMenuFamilyControllerSystem::Id, &UIMainMenuFamilyControllerSystem::Create);

using S = UIMainMenuFamilyControllerSystem;
// The members that enableMenu_ switches on. The enumerators index members_, so their order has to
// match the name list passed to initMembers_.
constexpr unsigned MenuButtons[] = {S::Start, S::Continue, S::Option, S::HowToPlay, S::Credit, S::Quit};

bool endsWith(const std::string& text, const std::string& end) {
    // The length test must come first: for a shorter text the unsigned subtraction would wrap and
    // compare would throw for a position past the end.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

const bool UIMainMenuFamilyControllerSystem::attributesRegistered_ = [] {
    RegisterAttribute<S, FixedString, &S::firstLevel_, &S::defaultText_>("FirstLevel");
    return true;
}();

Talvek::EntitySystem* UIMainMenuFamilyControllerSystem::Create() { return new UIMainMenuFamilyControllerSystem; }

void UIMainMenuFamilyControllerSystem::declareColumns_() {
    RegisterColumn<&defaultText_>(firstLevel_);
    RegisterColumn<nullptr>(live_);
    RegisterColumn<nullptr>(continueAvailable_);
    RegisterColumn<nullptr>(coverTimer_);
    RegisterColumn<nullptr>(flickerPhase_);
    RegisterColumn<nullptr>(owned_);
}

bool UIMainMenuFamilyControllerSystem::PostInit() {
    Talvek::Game::Instance().TimeMultiplier(1.0f);
    RegisterUpdate(6, Talvek::DelegateEx<float, void>::FromMethod<S, &S::UpdateSparkles>(this));
    return ScreenFamilySystem::PostInit();
}

void UIMainMenuFamilyControllerSystem::DeinitComponent(unsigned* component) {
    // The base class lets go of the component first; the emitter is then unloaded, and the next
    // InitComponent sets it up again.
    ScreenFamilySystem::DeinitComponent(component);
    sparkles_.Unload();
}

void UIMainMenuFamilyControllerSystem::UpdateSparkles(float dt) { sparkles_.Update(dt, true); }

bool UIMainMenuFamilyControllerSystem::Continuable(const std::string& savedName) {
    const std::string folder = "Data/Worlds/";
    // A name shorter than the folder simply compares unequal, since compare cuts its range to the
    // text. The data lookup stands last, so it runs only for names that passed the checks on their
    // form.
    return savedName.compare(0, folder.size(), folder) == 0 && endsWith(savedName, ".wld.bin") &&
           savedName.find("..") == std::string::npos && savedName.find('\\') == std::string::npos &&
           Talvek::DataLocation::Exists(savedName);
}

void UIMainMenuFamilyControllerSystem::InitComponent(unsigned* component) {
    const unsigned i = *component;
    Talvek::Game& game = Talvek::Game::Instance();
    GestureParticleEmitter::Targets targets;
    targets.graphics = game.GraphicsSystem();
    targets.queue = game.RenderQueue();
    targets.materials = game.MaterialCache();
    targets.sync = &game.SyncPoint();
    sparkles_.Init(targets, SparkleCapacity, SparkleDepth, SparkleMaterial, SparkleInterval, SparkleLifetime);
    sparkles_.sizeScale = SparkleSize;
    sparkles_.speedScale = SparkleSpeed;
    const float h = game.Size().y;
    // Both fractions use the height, so the point keeps its proportions on wide windows: at a
    // height of 720 it is (-14.4, 180).
    sparkles_.position = Talvek::Vector2(SparkleX * h, SparkleY * h);

    Talvek::World* world = World();
    Owned& owned = owned_[i];
    owned = Owned{};
    owned.option = ScreenFamily::Member<UIOptionFamilyControllerHandle>(world, "UIOptionFamilyEntity");
    owned.howToPlay = ScreenFamily::Member<UIHowToPlayFamilyControllerHandle>(world, "UIHowToPlayFamilyEntity");
    owned.credits = ScreenFamily::Member<UICreditsFamilyControllerHandle>(world, "UICreditsFamilyEntity");
    owned.sureQuit = ScreenFamily::Member<UISureQuitFamilyControllerHandle>(world, "UISureQuitFamilyEntity");
    owned.sureNew = ScreenFamily::Member<UISureNewFamilyControllerHandle>(world, "UISureNewFamilyEntity");
    coverTimer_[i] = CoverTime;
    live_[i] = 1;
    continueAvailable_[i] = 1;
    flickerPhase_[i] = 0.0f;
    // The buttons keep the state the world data gives them until the update decides.
    initMembers_(i,
                 {{"UIMainMenuFadeFG", 0}, {"UIBtnStart", Button}, {"UIBtnContinue", Button}, {"UIBtnOption", Button},
                  {"UIBtnHowToPlay", Button}, {"UIBtnCredit", Button}, {"UIBtnQuit", Button}, {"UIMainMenuBG", 0},
                  {"UISymbolLeft", Moves}, {"UISymbolRight", Moves}, {"UISymbolCenter", Moves}},
                 false);
    if (owned.sureNew.Exists()) {
        // The question screen calls back with this component's index once the player agrees;
        // onStart_ itself does not begin the switch.
        owned.sureNew.RegisterOnConfirmDelegate(bind_<S, &S::onNewGameConfirmed_>(i));
    }
    onRelease_<S, &S::onStart_>(i, Start);
    onRelease_<S, &S::onContinue_>(i, Continue);
    onRelease_<S, &S::onOption_>(i, Option);
    onRelease_<S, &S::onHowToPlay_>(i, HowToPlay);
    onRelease_<S, &S::onCredit_>(i, Credit);
    onRelease_<S, &S::onQuit_>(i, Quit);

    const std::string saved = GameDataSystem::SavedName();
    // An empty name means there is nothing to continue and is passed over silently; a name that is
    // present but refused is logged.
    if (!Continuable(saved)) {
        if (!saved.empty()) {
            Talvek::Log::Warning("Main menu: the saved level \"%s\" is not a world file of the game; Continue is off",
                                 saved.c_str());
        }
        // This flag is what keeps the button off later, because enableMenu_ reads it each time it
        // runs. The dark diffuse colour only shows the state.
        continueAvailable_[i] = 0;
        Member& button = members_[i][Continue];
        if (button.sprite.Exists()) {
            button.sprite.Diffuse(Vector3(0.25f, 0.25f, 0.25f));
        }
    }
}

bool UIMainMenuFamilyControllerSystem::OwnedVisible(unsigned i) const {
    const Owned& o = owned_[i];
    return Shown(o.option) || Shown(o.credits) || Shown(o.howToPlay) || Shown(o.sureQuit) || Shown(o.sureNew);
}

void UIMainMenuFamilyControllerSystem::closeOwned_(unsigned i) {
    const Owned& o = owned_[i];
    CloseIfShown(o.option);
    CloseIfShown(o.credits);
    CloseIfShown(o.howToPlay);
    CloseIfShown(o.sureQuit);
    CloseIfShown(o.sureNew);
}

void UIMainMenuFamilyControllerSystem::setButton_(unsigned i, unsigned member, bool enabled) {
    InteractiveUIButtonHandle& button = members_[i][member].button;
    if (button.Exists()) {
        button.Enabled(enabled);
    }
}

void UIMainMenuFamilyControllerSystem::enableMenu_(unsigned i) {
    for (unsigned member : MenuButtons) {
        // Continue needs its flag as well; the other members are switched on unconditionally.
        setButton_(i, member, member != Continue || continueAvailable_[i] != 0);
    }
}

void UIMainMenuFamilyControllerSystem::resetLooks_(unsigned i) { ResetButtonLooks(i); }

void UIMainMenuFamilyControllerSystem::Update(float dt) {
    const bool escape = Talvek::KeyboardBase::IsTriggered(27, 0);
    const float r = ScreenFamily::AspectFactor();
    for (auto it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        std::vector<Member>& m = members_[i];
        if (escape) {
            closeOwned_(i);
        }
        // A random rate between 0 and 64 radians a second, drawn again every frame.
        const int draw = Talvek::Random::Shared().Next() % 8001;
        // The step is added to a running phase, so a new rate changes the speed of the flicker
        // without a jump in brightness. The opacity below stays between 0.96 and 1.
        flickerPhase_[i] += static_cast<float>(draw) / 1000.0f * 8.0f * dt;
        if (m[Background].sprite.Exists()) {
            m[Background].sprite.Opacity(std::sin(flickerPhase_[i]) * 0.02f + 0.98f);
        }
        // Each place is worked out from the stored base, not from the current position, so the
        // factor r does not build up from frame to frame.
        for (unsigned symbol : {SymbolLeft, SymbolRight, SymbolCenter}) {
            if (m[symbol].resize.Exists()) {
                ScreenFamily::Place(m[symbol].resize, Vector3(m[symbol].base.x * r, m[symbol].base.y, m[symbol].base.z));
            }
        }
        // An open screen keeps the menu's buttons off. When none is shown they come back only if
        // the menu is live and the cover has gone, so neither fade can be interrupted by a click
        // through this branch.
        if (OwnedVisible(i)) {
            EnableButtons(i, false);
        } else if (live_[i] != 0 && coverTimer_[i] <= 0.0f) {
            enableMenu_(i);
        }
        // The countdown serves both fades. At its end a live menu gets its buttons, while a
        // leaving one requests the level; with the timer then at 0 and live_ at 0, this block is
        // not entered again and the switch is requested once.
        if (coverTimer_[i] > 0.0f) {
            coverTimer_[i] -= dt;
            setButton_(i, Continue, false);
            if (coverTimer_[i] <= 0.0f) {
                if (live_[i] != 0) {
                    enableMenu_(i);
                } else {
                    ScreenFamily::SwitchWorld(firstLevel_[i].Str());
                }
                // Removes the overshoot, for example -0.01, so that the opacity below ends at
                // exactly 0 or 1.
                coverTimer_[i] = 0.0f;
            }
            if (m[Cover].sprite.Exists()) {
                // With 0.75 s left, the cover is at 0.75 when entering the menu and at 0.25 when
                // leaving it.
                m[Cover].sprite.Opacity(live_[i] != 0 ? coverTimer_[i] : 1.0f - coverTimer_[i]);
            }
            if (live_[i] == 0) {
                resetLooks_(i);
            }
        }
    }
}

void UIMainMenuFamilyControllerSystem::onStart_(unsigned i) {
    const Owned& o = owned_[i];
    if (o.sureNew.Exists()) {
        // The question gets the level's name before it is shown. Without that screen, Start does
        // nothing but reset the looks of the buttons.
        o.sureNew.LevelName(firstLevel_[i]);
        o.sureNew.Show(true);
    }
    resetLooks_(i);
}

void UIMainMenuFamilyControllerSystem::onContinue_(unsigned i) {
    // The saved name replaces the first level before the leave begins, because Update reads
    // firstLevel_ when the cover is full. Continuing then shares the path of a confirmed new game,
    // without the question.
    firstLevel_[i] = FixedString(GameDataSystem::SavedName());
    onNewGameConfirmed_(i);
    for (unsigned member : {Continue, Option, HowToPlay, Credit, Quit}) {
        setButton_(i, member, false);
    }
    resetLooks_(i);
}

void UIMainMenuFamilyControllerSystem::onOption_(unsigned i) {
    OpenFamily(owned_[i].option);
    resetLooks_(i);
}

void UIMainMenuFamilyControllerSystem::onHowToPlay_(unsigned i) {
    OpenFamily(owned_[i].howToPlay);
    resetLooks_(i);
}

void UIMainMenuFamilyControllerSystem::onCredit_(unsigned i) {
    OpenFamily(owned_[i].credits);
    resetLooks_(i);
}

void UIMainMenuFamilyControllerSystem::onQuit_(unsigned i) {
    OpenFamily(owned_[i].sureQuit);
    resetLooks_(i);
}

void UIMainMenuFamilyControllerSystem::onNewGameConfirmed_(unsigned i) {
    // Both columns are needed: the timer alone would replay the fade into the menu, and live_
    // alone would leave Update with no countdown to finish.
    live_[i] = 0;
    coverTimer_[i] = CoverTime;
    EnableButtons(i, false);
}

}  // namespace Quillmoor
