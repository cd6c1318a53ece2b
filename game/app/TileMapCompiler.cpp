/*
 * Turns a text tile map into a binary image by way of the process-wide TileMap: the text is parsed
 * and loaded, the clearance is measured against the physics world, and the baked image is copied
 * out and written. The map is emptied before the work starts and again on each path that leaves
 * Compile, so no tiles carry over between runs.
 */
#include "game/app/TileMapCompiler.h"

#include "engine/foundation/core/Log.h"
#include "engine/foundation/data/BakeHelper.h"
#include "engine/foundation/data/DataLocation.h"
#include "engine/foundation/data/FileSystem.h"
#include "engine/foundation/math/Matrix.h"
#include "engine/foundation/math/Vector3.h"
#include "game/framework/TileMap.h"
#include "game/framework/TileMapText.h"
#include "game/physics/KinematicBody.h"
#include "game/physics/PhysicsWorld.h"

namespace Quillmoor {

void TileMapCompiler::measureClearance_(TileMap& map, const TileMapText& text) {
    // The obstacles live in the physics world only while the clearance is measured.
    PhysicsWorld& world = PhysicsWorld::Instance();
    world.Clear();
    world.Build();
    for (const TileMapObstacle& obstacle : text.obstacles) {
        KinematicBody* body = world.AddKinematicBody(Talvek::Vector3(obstacle.x, 0.0f, obstacle.z), 0.0f, 0.0f, 0.0f);
        // Mass 0 without MovingStaticBody: the sphere is filed as static.
        world.AddSphere(body, Talvek::Matrix::Identity, obstacle.radius);
    }
    // Added bodies stay pending until committed, and no physics step runs here, so
    // ComputeClearance would miss the obstacles without this.
    world.commitPending_();
    world.flushRemovals_();
    map.ComputeClearance();
    world.Clear();
}

bool TileMapCompiler::Compile(Talvek::DataLocation& source, const std::string& output,
                              const std::string& /*options*/) {
    TileMap& map = TileMap::Instance();
    map.Unload();
    TileMapText text;
    // LoadText runs only after a successful parse.
    if (!text.Parse(source) || !map.LoadText(text)) {
        map.Unload();
        return false;
    }
    measureClearance_(map, text);
    const Talvek::BakedImage image = map.BakedCopy(output);
    // The image is still read after this unload, so BakedCopy must return bytes that do not point
    // into the map.
    map.Unload();
    if (image.Empty()) {
        Talvek::Log::Error("%s: the baked map could not be built", source.Identifier().c_str());
        return false;
    }
    return Talvek::FileSystem::WriteFile(output, image.Data(), image.Size());
}

}  // namespace Quillmoor
