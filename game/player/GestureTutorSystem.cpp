#include "game/player/GestureTutorSystem.h"

#include "game/framework/ScriptNativeRegistry.h"
#include "game/gestures/GestureManager.h"

namespace Quillmoor {

namespace {

// Reads the points from stack slot 2 on; a value that is no number reads as 0.
GesturePoints readPoints(HSQUIRRELVM v, int count) {
    GesturePoints points;
    for (int i = 0; i < count; ++i) {
        SQFloat x = 0, y = 0;
        if (SQ_FAILED(sq_getfloat(v, 2 + 2 * i, &x))) {
            x = 0;
        }
        if (SQ_FAILED(sq_getfloat(v, 3 + 2 * i, &y))) {
            y = 0;
        }
        points.emplace_back(float(x), float(y));
    }
    return points;
}

SQInteger show(HSQUIRRELVM v, int shape, int pointCount) {
    if (sq_gettop(v) != 1 + 2 * pointCount) {
        return 0;
    }
    GestureManager::Instance().StartTutor(shape, readPoints(v, pointCount));
    return 1;
}

const Talvek::SystemRegistrar registrar(GestureTutorSystem::Id, &GestureTutorSystem::Create);
const bool lineRegistered = ScriptNativeRegistry::Register("ShowLine", &GestureTutorSystem::ShowLine);
const bool lightningRegistered = ScriptNativeRegistry::Register("ShowLightning", &GestureTutorSystem::ShowLightning);
const bool triangleRegistered = ScriptNativeRegistry::Register("ShowTriangle", &GestureTutorSystem::ShowTriangle);

}  // namespace

Talvek::EntitySystem* GestureTutorSystem::Create() { return new GestureTutorSystem; }

SQInteger GestureTutorSystem::ShowLine(HSQUIRRELVM v) { return show(v, 0, 2); }
SQInteger GestureTutorSystem::ShowLightning(HSQUIRRELVM v) { return show(v, 1, 4); }
SQInteger GestureTutorSystem::ShowTriangle(HSQUIRRELVM v) { return show(v, 2, 4); }

}  // namespace Quillmoor
