/*
 * Ties a picture prompt to the place where the player stood when it was requested. ShowMessage
 * fills slot 0 and records the player, the anchor and the radius; the update compares distance
 * with radius each frame and fades the picture in or out. The radius doubles as the open flag:
 * setting it to zero is how both walking away and ClearMessage close the prompt.
 */
#include "game/ui/UITutorialControllerSystem.h"

#include "engine/world/GameFactory.h"
#include "engine/world/World.h"
#include "game/ui/ScreenFamily.h"

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar tutorialRegistrar(UITutorialControllerSystem::Id, &UITutorialControllerSystem::Create);
}  // namespace

Talvek::EntitySystem* UITutorialControllerSystem::Create() { return new UITutorialControllerSystem; }

UITutorialControllerSystem* UITutorialControllerSystem::Of(Talvek::World* world) {
    return world != nullptr ? static_cast<UITutorialControllerSystem*>(world->SystemByType(Id)) : nullptr;
}

bool UITutorialControllerSystem::Init() {
    (void)UIPictureSlotSystem::Init();
    RegisterColumn<nullptr>(showRadius_);
    RegisterColumn<nullptr>(anchor_);
    RegisterColumn<nullptr>(player_);
    return PostInit();
}

bool UITutorialControllerSystem::PostInit() {
    RegisterUpdate(2, Talvek::DelegateEx<float, void>::FromMethod<UITutorialControllerSystem,
                                                                  &UITutorialControllerSystem::Update>(this));
    return true;
}

void UITutorialControllerSystem::Update(float dt) {
    for (auto it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        if (!hasPicture_(i) || !player_[i].Exists()) {
            continue;
        }
        const float r = showRadius_[i];
        // Squared lengths avoid a square root, and the edge counts as outside: with a radius of 5,
        // a distance of 5 compares 25 < 25 and closes the prompt. The r > 0 test also keeps a
        // negative radius, whose square is positive, from counting as open.
        const bool near = r > 0.0f && (player_[i].WorldPosition() - anchor_[i]).LengthSquared() < r * r;
        if (!near) {
            showRadius_[i] = 0.0f;   // closed: coming back does not reopen it
            fadeOut_(dt, i);
        } else if (!fadedIn_(i)) {
            fadeIn_(dt, i);
        }
    }
}

void UITutorialControllerSystem::ShowMessage(float fadeTime, float showRadius, const Talvek::EntityHandle& picture) {
    const Talvek::TransformHandle player = ScreenFamily::Member<Talvek::TransformHandle>(World(), "Player");
    if (!HasSlot() || !player.Exists()) {
        return;
    }
    player_[0] = player;
    // A copy of the position, not a link to the player, so the distance grows as she walks away.
    anchor_[0] = player.WorldPosition();
    fill_(0, picture, fadeTime);
    showRadius_[0] = showRadius;
    restPosition_[0].y = RestHeight;
    if (showRadius > 0.0f) {
        showAtOnce_(0);
    }
}

void UITutorialControllerSystem::ShowMessageIn(Talvek::World* world, float fadeTime, float showRadius,
                                               const std::string& picture) {
    UITutorialControllerSystem* tutorial = Of(world);
    Talvek::EntityHandle entity;
    // A null world also gives a null tutorial, so this one test guards the world call, and an
    // entity can exist below only if the tutorial does.
    if (tutorial != nullptr) {
        world->EntityByName(entity, picture);
    }
    if (entity.Exists()) {
        tutorial->ShowMessage(fadeTime, showRadius, entity);
    }
}

void UITutorialControllerSystem::ClearMessage() {
    if (HasSlot()) {
        // Nothing is hidden here; the next update finds the radius closed and starts the fade.
        showRadius_[0] = 0.0f;
    }
}

}  // namespace Quillmoor
