/*
 * Lets level scripts start a gesture demonstration. Static initialisers register the system and
 * its three natives at load. Each native passes its shape index and point count to one shared
 * function, which checks the arguments, reads the points and hands them to the gesture manager.
 */
#include "game/player/GestureTutorSystem.h"

#include "game/framework/ScriptArgs.h"
#include "game/framework/ScriptNativeRegistry.h"
#include "game/gestures/GestureManager.h"

namespace Quillmoor {

namespace {

// Reads the points from stack slot 2 on; a value that is no number reads as 0.
GesturePoints readPoints(const ScriptArgs& args, int count) {
    GesturePoints points;
    for (int i = 0; i < count; ++i) {
        points.emplace_back(args.Float(2 + 2 * i), args.Float(3 + 2 * i));
    }
    return points;
}

SQInteger show(HSQUIRRELVM v, int shape, int pointCount) {
    const ScriptArgs args(v);
    // Slot 1 holds the call's own object, so values start at slot 2. A line needs 2 points, so 4
    // numbers: slots 2 and 3, then 4 and 5.
    if (args.Count() != 2 * pointCount) {
        return 0;
    }
    GestureManager::Instance().StartTutor(shape, readPoints(args, pointCount));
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
