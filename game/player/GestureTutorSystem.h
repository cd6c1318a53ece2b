// The gesture tutor: an entity system that only exists so that its three script natives are
// registered. "ShowLine", "ShowLightning" and "ShowTriangle" let a level script trace how a
// spell gesture is drawn; the gesture manager then traces the shape with a virtual cursor.
// It keeps no component data. The natives run on the update thread, like every script.
#pragma once

#include "engine/world/EntitySystem.h"
#include "game/framework/GameComponentTypes.h"
#include "script/squirrel.h"

namespace Quillmoor {

class GestureTutorSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::GestureTutor;

    static Talvek::EntitySystem* Create();
    unsigned SystemId() const override { return Id; }
    // Registers no update and no columns.
    [[nodiscard]] bool Init() override { return PostInit(); }

    // The natives: (x1, y1, x2, y2) for the line, four points for the other two. With any
    // other number of arguments they do nothing and report no result; otherwise they start
    // the tutor shape and report one result (leaving the stack as it is).
    static SQInteger ShowLine(HSQUIRRELVM v);
    static SQInteger ShowLightning(HSQUIRRELVM v);
    static SQInteger ShowTriangle(HSQUIRRELVM v);
};

}  // namespace Quillmoor
