// The entity system of component type "UIMainMenuFamilyController": the main menu of a menu
// world. A cover layer ("UIMainMenuFadeFG") fades out over 1 s, then six buttons start a new
// game (through the new-game question), continue the saved game, or open the options,
// how-to-play, credits and quit screens of the same world; Esc closes whichever of those is
// shown, and the menu's buttons stay off while any is. The background flickers and the
// three symbols keep their places on wider windows; pale sparkles drift out from a point above
// the buttons (one emitter for the system, drawn by the UI camera). Leaving for a level fades the cover in
// over 1 s and then switches the game state to that level.
// Continue is offered only for a saved name that is a world file of the game's data
// ("Data/Worlds/<name>.wld.bin", relative, without ".."); otherwise it stays grey.
// Threads: the update thread.
#pragma once

#include <string>

#include "game/framework/GameComponentTypes.h"
#include "game/gestures/GestureParticleEmitter.h"
#include "game/ui/ScreenFamilySystem.h"
#include "game/ui/UICreditsFamilyControllerSystem.h"
#include "game/ui/UIHowToPlayFamilyControllerSystem.h"
#include "game/ui/UIOptionFamilyControllerSystem.h"
#include "game/ui/UISureNewFamilyControllerSystem.h"
#include "game/ui/UISureQuitFamilyControllerSystem.h"

namespace Quillmoor {

class UIMainMenuFamilyControllerSystem : public ScreenFamilySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::UIMainMenuFamilyController;
    static inline const Talvek::FixedString defaultText_{};
    static constexpr float CoverTime = 1.0f;
    enum : unsigned {
        Cover,
        Start,
        Continue,
        Option,
        HowToPlay,
        Credit,
        Quit,
        Background,
        SymbolLeft,
        SymbolRight,
        SymbolCenter,
        MemberCount
    };

    static EntitySystem* Create();
    unsigned SystemId() const override { return Id; }
    // Sparkles: pool, depth, interval, lifetime, size and speed factors, and the emission point
    // as fractions of the window height (pixels from the centre).
    static constexpr unsigned SparkleCapacity = 64;
    static constexpr float SparkleDepth = -1.9f;
    static constexpr float SparkleInterval = 0.125f;
    static constexpr float SparkleLifetime = 8.0f;
    static constexpr float SparkleSize = 4.0f;
    static constexpr float SparkleSpeed = 16.0f;
    static constexpr float SparkleX = -0.02f, SparkleY = 0.25f;
    static inline const char* const SparkleMaterial = "Materials/UI/Gesture/GestureParticle.mat.bin";

    // Normal speed (a menu entered from a paused game runs), the update in phase 2, the
    // sparkles' update in phase 6.
    bool PostInit() override;
    // Also (re)starts the sparkles.
    void InitComponent(unsigned* component) override;
    // Drops the listener record and releases the sparkles' material and buffers.
    void DeinitComponent(unsigned* component) override;
    void Update(float dt) override;
    // Phase 6: spawns, moves and queues the sparkles.
    void UpdateSparkles(float dt);
    const GestureParticleEmitter& Sparkles() const { return sparkles_; }

    // Whether a saved name may be continued: a relative world file under "Data/Worlds/"
    // ending ".wld.bin", without "..", that the data holds.
    static bool Continuable(const std::string& savedName);
    bool Live(unsigned i) const { return live_[i] != 0; }
    bool ContinueAvailable(unsigned i) const { return continueAvailable_[i] != 0; }
    const FixedString& FirstLevel(unsigned i) const { return firstLevel_[i]; }
    // Any of the screens the menu opens is drawn.
    bool OwnedVisible(unsigned i) const;

protected:
    void declareColumns_() override;

private:
    struct Owned {
        UIOptionFamilyControllerHandle option;
        UIHowToPlayFamilyControllerHandle howToPlay;
        UICreditsFamilyControllerHandle credits;
        UISureQuitFamilyControllerHandle sureQuit;
        UISureNewFamilyControllerHandle sureNew;
    };

    void onStart_(unsigned i);
    void onContinue_(unsigned i);
    void onOption_(unsigned i);
    void onHowToPlay_(unsigned i);
    void onCredit_(unsigned i);
    void onQuit_(unsigned i);
    void onNewGameConfirmed_(unsigned i);
    void enableMenu_(unsigned i);
    void setButton_(unsigned i, unsigned member, bool enabled);
    void resetLooks_(unsigned i);
    void closeOwned_(unsigned i);

    std::vector<FixedString> firstLevel_;
    std::vector<uint8_t> live_;
    std::vector<uint8_t> continueAvailable_;
    std::vector<float> coverTimer_;
    std::vector<float> flickerPhase_;
    std::vector<Owned> owned_;
    GestureParticleEmitter sparkles_;

    static const bool attributesRegistered_;
};

}  // namespace Quillmoor
