// The entity system of component type "UITutorialController": a tutorial prompt shown at the
// bottom of the screen (height -0.625) while the player stays within a radius of the spot
// where it was asked for; once she leaves, or on "ClearMessage", it fades out and only a new
// "ShowMessage" opens it again. Update in phase 2.
// Threads: the update thread; nothing locks.
#pragma once

#include <string>
#include <vector>

#include "engine/foundation/math/Vector3.h"
#include "engine/world/TransformSystem.h"
#include "game/framework/GameComponentTypes.h"
#include "game/ui/UIPictureSlotSystem.h"

namespace Talvek {
class World;
}

namespace Quillmoor {

class UITutorialControllerSystem : public UIPictureSlotSystem {
public:
    static constexpr unsigned Id = ComponentTypeId::UITutorialController;
    static constexpr float RestHeight = -0.625f;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    [[nodiscard]] bool PostInit() override;

    // Phase 2: fades the prompt in while the player is near, closes and fades it out when
    // she is not.
    void Update(float dt);

    // Opens the prompt of the picture in slot 0 around where "Player" stands now; nothing
    // without a "Player". A radius of 0 or less never shows it.
    void ShowMessage(float fadeTime, float showRadius, const Talvek::EntityHandle& picture);
    // ShowMessage with the world's tutorial system and the picture entity of that name;
    // nothing when either is missing.
    static void ShowMessageIn(Talvek::World* world, float fadeTime, float showRadius, const std::string& picture);
    // Closes the prompt: it fades out from where it is.
    void ClearMessage();

    // The tutorial system of the world, or null.
    static UITutorialControllerSystem* Of(Talvek::World* world);

private:
    std::vector<float> showRadius_;
    std::vector<Talvek::Vector3> anchor_;
    std::vector<Talvek::TransformHandle> player_;
};

}  // namespace Quillmoor
