#include "tools/bakers/Shapes.h"

#include <algorithm>
#include <cmath>

namespace Talvek::Bake {

namespace {

constexpr float pi = 3.14159265358979f;

Vector3 cross(const Vector3& a, const Vector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vector3 normalised(const Vector3& v) {
    const float length = std::sqrt(dot(v, v));
    return length > 0.0f ? v * (1.0f / length) : Vector3(0, 1, 0);
}

// A grid of (rows + 1) x (columns + 1) vertices from a profile turned about the y axis.
void lathe(MeshGeometry& mesh, const std::vector<Vector2>& profile, uint32_t segments) {
    const auto base = static_cast<uint32_t>(mesh.positions.size());
    const auto rows = static_cast<uint32_t>(profile.size());
    for (uint32_t r = 0; r < rows; ++r) {
        for (uint32_t s = 0; s <= segments; ++s) {
            const float a = 2.0f * pi * static_cast<float>(s) / static_cast<float>(segments);
            mesh.positions.push_back({profile[r].x * std::cos(a), profile[r].y, profile[r].x * std::sin(a)});
            mesh.uvs.push_back({static_cast<float>(s) / static_cast<float>(segments),
                                1.0f - static_cast<float>(r) / static_cast<float>(rows - 1)});
        }
    }
    for (uint32_t r = 0; r + 1 < rows; ++r) {
        for (uint32_t s = 0; s < segments; ++s) {
            const uint32_t a = base + r * (segments + 1) + s, b = a + 1, c = a + segments + 1, d = c + 1;
            mesh.indices.insert(mesh.indices.end(), {a, b, d, a, d, c});
        }
    }
}

}  // namespace

void MeshGeometry::Complete(bool closed) {
    Vector3 centre;
    for (const Vector3& p : positions) {
        centre += p;
    }
    centre *= positions.empty() ? 0.0f : 1.0f / static_cast<float>(positions.size());
    if (normals.size() != positions.size()) {
        normals.assign(positions.size(), Vector3());
        for (size_t i = 0; i < positions.size(); ++i) {
            normals[i] = normalised(positions[i] - centre);
        }
    }
    uvs.resize(positions.size());
    tangents.resize(positions.size());
    binormals.resize(positions.size());
    for (size_t i = 0; i < positions.size(); ++i) {
        const Vector3 n = normalised(normals[i]);
        const Vector3 helper = std::fabs(n.y) < 0.99f ? Vector3(0, 1, 0) : Vector3(0, 0, 1);
        tangents[i] = normalised(cross(helper, n));
        binormals[i] = cross(n, tangents[i]);
    }
    // Counter-clockwise on screen in the engine's left-handed space is a triangle whose
    // right-handed cross product points away from the viewer: against the outward direction.
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        const Vector3& a = positions[indices[t]];
        const Vector3 face = cross(positions[indices[t + 1]] - a, positions[indices[t + 2]] - a);
        const Vector3 outward = closed ? (a + positions[indices[t + 1]] + positions[indices[t + 2]]) * (1.0f / 3.0f) - centre
                                       : normals[indices[t]];
        if (dot(face, outward) > 0.0f) {
            std::swap(indices[t + 1], indices[t + 2]);
        }
    }
}

MeshGeometry MakeBox(const Vector3& size, const Vector3& centre) {
    MeshGeometry mesh;
    const Vector3 half = size * 0.5f;
    const Vector3 axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vector3& n : axes) {
        const Vector3 v = std::fabs(n.y) > 0.5f ? Vector3(0, 0, 1) : Vector3(0, 1, 0);
        const Vector3 u = cross(n, v);
        const auto base = static_cast<uint32_t>(mesh.positions.size());
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& c : corners) {
            const Vector3 p = n + u * c[0] + v * c[1];
            mesh.positions.push_back(centre + p * half);
            mesh.uvs.push_back({(c[0] + 1) * 0.5f, 1.0f - (c[1] + 1) * 0.5f});
            mesh.normals.push_back(n);
        }
        mesh.indices.insert(mesh.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    mesh.Complete(true);
    return mesh;
}

MeshGeometry MakeSphere(float radius, uint32_t rings, uint32_t segments) {
    MeshGeometry mesh;
    std::vector<Vector2> profile;
    for (uint32_t r = 0; r <= rings; ++r) {
        const float a = -0.5f * pi + pi * static_cast<float>(r) / static_cast<float>(rings);
        profile.push_back({radius * std::cos(a), radius * std::sin(a)});
    }
    lathe(mesh, profile, segments);
    mesh.Complete(true);
    return mesh;
}

MeshGeometry MakeCapsule(float radius, float height, uint32_t bones, uint32_t segments) {
    MeshGeometry mesh;
    std::vector<Vector2> profile;
    constexpr uint32_t capSteps = 4;
    const float body = std::max(height - 2.0f * radius, 0.0f);
    for (uint32_t i = 0; i <= capSteps; ++i) {
        const float a = -0.5f * pi + 0.5f * pi * static_cast<float>(i) / capSteps;
        profile.push_back({radius * std::cos(a), radius + radius * std::sin(a)});
    }
    const uint32_t bodyRings = bones * 4;
    for (uint32_t i = 1; i < bodyRings; ++i) {
        profile.push_back({radius, radius + body * static_cast<float>(i) / static_cast<float>(bodyRings)});
    }
    for (uint32_t i = 0; i <= capSteps; ++i) {
        const float a = 0.5f * pi * static_cast<float>(i) / capSteps;
        profile.push_back({radius * std::cos(a), radius + body + radius * std::sin(a)});
    }
    lathe(mesh, profile, segments);
    mesh.Complete(true);
    const float section = height / static_cast<float>(bones);
    for (const Vector3& p : mesh.positions) {
        const auto bone = std::min(static_cast<uint32_t>(std::max(p.y, 0.0f) / section), bones - 1);
        mesh.joints.insert(mesh.joints.end(), {bone, 0, 0, 0});
        mesh.weights.push_back({1, 0, 0, 0});
    }
    return mesh;
}

}  // namespace Talvek::Bake
