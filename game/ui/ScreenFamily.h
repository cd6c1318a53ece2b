// What the screen families share: finding a member entity's component by the member's name in
// the whole world, and the factor that keeps layouts authored for a 4:3 window in place on
// other shapes. Update thread, like every family controller.
#pragma once

#include <string>

#include "engine/foundation/math/Vector3.h"
#include "engine/graphics/ui/UIResizeSystem.h"
#include "engine/world/EntityHandle.h"
#include "engine/world/World.h"

namespace Quillmoor {

class ScreenFamily {
public:
    // The component of Handle's kind on the live entity of that name; an empty handle when
    // there is no such entity, it lacks the component or the world lacks the system.
    template <class Handle>
    static Handle Member(Talvek::World* world, const std::string& name) {
        Handle handle;
        if (world == nullptr) {
            return handle;
        }
        Talvek::EntityHandle entity;
        world->EntityByName(entity, name);
        if (entity.Exists()) {
            handle = entity.Get<Handle>();
        }
        return handle;
    }

    // (height / width) / 0.75 of the game's window: 1 on 4:3, below 1 on wider windows; 1
    // while the window has no width yet.
    static float AspectFactor();

    // Moves the element to the place unless it is there already: an element at rest asks
    // for no new layout of the UI.
    static void Place(Talvek::UIResizeHandle& element, const Talvek::Vector3& place) {
        const Talvek::Vector3 current = element.Position();
        if (current.x != place.x || current.y != place.y || current.z != place.z) {
            element.Position(place);
        }
    }

    // Points the game state at the world file and asks for the state change, applied at the
    // next frame handshake (nothing is asked for while the game has no state manager).
    static void SwitchWorld(const std::string& path);

    // Logs that a screen's member lacks what the screen takes from it (once per lookup), or
    // is missing altogether (component null).
    static void ReportMissing(Talvek::World* world, const std::string& entity, const char* component);
};

}  // namespace Quillmoor
