// Generated meshes for the model baker: boxes, spheres and a skinned capsule with a chain of
// bones up its axis. Triangles are wound counter-clockwise seen from outside, the engine's
// front faces; the third to fifth vertex attributes are normal, tangent and binormal.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/foundation/math/Vector2.h"
#include "engine/foundation/math/Vector3.h"
#include "engine/foundation/math/Vector4.h"

namespace Talvek::Bake {

struct MeshGeometry {
    std::vector<Vector3> positions;
    std::vector<Vector2> uvs;
    std::vector<Vector3> normals;
    std::vector<Vector3> tangents;
    std::vector<Vector3> binormals;
    std::vector<uint32_t> joints;     // four per vertex, skinned meshes only
    std::vector<Vector4> weights;     // one set per vertex, skinned meshes only
    std::vector<uint32_t> indices;

    // Fills missing texture coordinates and frame vectors and orders each triangle so that
    // it faces away from the centre (closed shapes) or towards its own normal (others).
    void Complete(bool closed);
};

// An axis-aligned box of the size around the centre.
MeshGeometry MakeBox(const Vector3& size, const Vector3& centre);
// A sphere of rings x segments quads around the origin.
MeshGeometry MakeSphere(float radius, uint32_t rings, uint32_t segments);
// A capsule standing on the origin along +y, height tall (caps included), skinned rigidly to
// bones equal sections of its height: vertex weight 1 on the bone of its section.
MeshGeometry MakeCapsule(float radius, float height, uint32_t bones, uint32_t segments);

}  // namespace Talvek::Bake
