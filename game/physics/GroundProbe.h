// Ground heights for any point: the first floor plane of the physics world under it, or where
// there is none the tile map's cell ground (a height per cell and one of 17 shapes: flat, or
// one corner or one side raised by half a unit or a whole unit). The probes work with
// program-long static bodies and shapes, made on first use and moved to each probed cell and
// point, so they are non-reentrant: update thread only. Nothing allocates after first use.
#pragma once

#include <array>

#include "engine/foundation/math/Vector3.h"

namespace Quillmoor {

class ColliderPlane;
class ColliderSphere;
class ColliderTriangle;
class PhysicsBody;

class GroundProbe {
public:
    // The answer when no ground is found (any value at or below it means none).
    static constexpr float Miss = -65535.0f;
    static constexpr unsigned ShapeCount = 17;

    // The ground height under (x, y, z) (note the argument order): the first floor plane of
    // the world within reach, else the cell's shape. 0 while no tile map is loaded; Miss
    // outside the tile map or when nothing is found. y at or below Miss skips the planes.
    static float HeightAt(float x, float z, float y);
    // How the cell grounds under two points compare, read without probing (no probe body
    // moves): Level when both cells are flat (shape 0, or an index read as 0) at one height
    // code, Stepped when both are flat at different codes (a whole height step or more
    // apart), Unknown otherwise (a shaped cell, a point outside the map, no map loaded).
    enum class FlatPair { Level, Stepped, Unknown };
    static FlatPair CompareFlatCells(float x0, float z0, float x1, float z1);
    // The height of the first floor plane under the point, or Miss (also for a floor more
    // than 0.53125 above the point).
    static float PlaneHeightAt(float x, float y, float z);
    // The first floor plane that the point stands on, within 1/32 above or below; null when
    // there is none.
    static ColliderPlane* FloorPlaneUnder(float x, float y, float z);
    // The height at which a downward line through the probe point crosses a shape triangle
    // placed by the cell body, lowered by EPSILON; Miss outside the triangle.
    static float TriangleHeight(const ColliderTriangle& triangle);
    // Where the probe body's downward sweep crosses a plane's parallelogram; Miss when not.
    static float PlaneHit(const ColliderPlane& plane);
    // Crosses the unbounded line through origin along direction with the triangle t0 t1 t2
    // (normal n); on success origin becomes the crossing moved on by tolerance along the
    // direction, else it is unchanged and the answer is false.
    static bool RayTriangle(Talvek::Vector3& origin, const Talvek::Vector3& t0,
                            const Talvek::Vector3& t1, const Talvek::Vector3& t2, float tolerance,
                            const Talvek::Vector3& normal, const Talvek::Vector3& direction);

    // The body that carries the shape triangles, moved to the probed cell.
    static PhysicsBody* CellBody();
    // The body that carries the probe sphere, moved to the probed point.
    static PhysicsBody* ProbeBody();
    static const ColliderSphere& ProbeSphere();
    // Triangles 2s and 2s + 1 form shape s.
    static const std::array<ColliderTriangle, 2 * ShapeCount>& ShapeTriangles();
};

}  // namespace Quillmoor
