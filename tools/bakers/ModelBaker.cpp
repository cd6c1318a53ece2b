#include "tools/bakers/ModelBaker.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/graphics/resources/ModelData.h"
#include "tools/bakers/BakeSource.h"
#include "tools/bakers/Shapes.h"

namespace Talvek::Bake {

namespace {

struct Mesh {
    std::string name;
    std::string material;
    MeshGeometry geometry;
    bool skinned = false;
    uint32_t skeleton = 0;
};

struct Skeleton {
    std::string name;
    uint32_t bones = 0;
    float section = 0.0f;   // bone i sits i sections above the root
};

bool readTriangles(const BakeSource& source, const FileObjectSubNode& node, const std::string& at, MeshGeometry& mesh) {
    std::vector<float> positions, uvs, indices;
    if (!source.NumberList(node, at, "Positions", positions) || !source.NumberList(node, at, "UVs", uvs) ||
        !source.NumberList(node, at, "Indices", indices)) {
        return false;
    }
    if (positions.empty() || positions.size() % 3 != 0) {
        return source.Fail(BakeSource::Key(at, "Positions"), "needs x, y, z for each of at least one vertex");
    }
    const size_t count = positions.size() / 3;
    if (!uvs.empty() && uvs.size() != count * 2) {
        return source.Fail(BakeSource::Key(at, "UVs"), "needs u, v for each of the " + std::to_string(count) + " vertices");
    }
    for (size_t i = 0; i < count; ++i) {
        mesh.positions.push_back({positions[i * 3], positions[i * 3 + 1], positions[i * 3 + 2]});
        if (!uvs.empty()) {
            mesh.uvs.push_back({uvs[i * 2], uvs[i * 2 + 1]});
        }
        mesh.normals.push_back({0, 0, -1});
    }
    for (size_t i = 0; i < indices.size(); ++i) {
        if (indices[i] < 0 || indices[i] >= static_cast<float>(count) || indices[i] != std::floor(indices[i])) {
            return source.Fail(BakeSource::Item(at, "Indices", i), "is not the number of a vertex");
        }
        mesh.indices.push_back(static_cast<uint32_t>(indices[i]));
    }
    if (indices.empty()) {
        for (uint32_t i = 0; i < count; ++i) {
            mesh.indices.push_back(i);
        }
    }
    if (mesh.indices.size() % 3 != 0) {
        return source.Fail(BakeSource::Key(at, indices.empty() ? "Positions" : "Indices"), "is not a list of triangles");
    }
    // Explicit triangles keep the winding they were written with.
    const auto winding = mesh.indices;
    mesh.Complete(false);
    mesh.indices = winding;
    return true;
}

// Stretches a sphere by the factors and moves it to the centre; the normals follow the
// stretched surface. A sphere neither stretched nor moved is left exactly as made.
void placeSphere(MeshGeometry& sphere, const Vector3& scale, const Vector3& centre) {
    if (scale.x == 1.0f && scale.y == 1.0f && scale.z == 1.0f && centre.x == 0.0f && centre.y == 0.0f &&
        centre.z == 0.0f) {
        return;
    }
    for (size_t i = 0; i < sphere.positions.size(); ++i) {
        const Vector3& p = sphere.positions[i];
        const Vector3& n = sphere.normals[i];
        sphere.positions[i] = Vector3(p.x * scale.x + centre.x, p.y * scale.y + centre.y, p.z * scale.z + centre.z);
        const Vector3 normal(n.x / scale.x, n.y / scale.y, n.z / scale.z);
        const float length = normal.Length();
        sphere.normals[i] = length > 0.0f ? normal * (1.0f / length) : n;
    }
    sphere.Complete(true);
}

bool readMesh(const BakeSource& source, const FileObjectSubNode& node, const std::string& at, Mesh& mesh,
              std::vector<Skeleton>& skeletons) {
    std::string shape;
    if (!source.OptionalText(node, at, "Name", mesh.name) || !source.Text(node, at, "Material", mesh.material) ||
        !source.Text(node, at, "Shape", shape)) {
        return false;
    }
    if (mesh.material.size() >= 131 || mesh.name.size() >= 64) {
        return source.Fail(BakeSource::Key(at, mesh.name.size() >= 64 ? "Name" : "Material"), "is too long");
    }
    if (shape == "Box") {
        // Tile repeats the texture across each face that many times (a wrapping sampler).
        float size[3] = {1, 1, 1}, centre[3] = {0, 0, 0}, tile[2] = {1, 1};
        if (!source.Numbers(node, at, "Size", 3, size) || !source.Numbers(node, at, "Centre", 3, centre) ||
            !source.Numbers(node, at, "Tile", 2, tile)) {
            return false;
        }
        mesh.geometry = MakeBox({size[0], size[1], size[2]}, {centre[0], centre[1], centre[2]});
        for (Vector2& uv : mesh.geometry.uvs) {
            uv = Vector2(uv.x * tile[0], uv.y * tile[1]);
        }
    } else if (shape == "Sphere") {
        // Scale stretches the sphere along each axis (a crystal, a head) and Centre moves it,
        // so that one model can set it on other parts.
        float radius = 0.5f, scale[3] = {1, 1, 1}, centre[3] = {0, 0, 0};
        uint32_t rings = 8, segments = 12;
        if (!source.Number(node, at, "Radius", radius) || !source.Unsigned(node, at, "Rings", rings) ||
            !source.Unsigned(node, at, "Segments", segments) || !source.Numbers(node, at, "Scale", 3, scale) ||
            !source.Numbers(node, at, "Centre", 3, centre)) {
            return false;
        }
        if (rings < 2 || segments < 3 || radius <= 0.0f) {
            return source.Fail(at, "a sphere needs a radius above 0, 2 rings and 3 segments at least");
        }
        if (scale[0] <= 0.0f || scale[1] <= 0.0f || scale[2] <= 0.0f) {
            return source.Fail(BakeSource::Key(at, "Scale"), "needs three factors above 0");
        }
        mesh.geometry = MakeSphere(radius, rings, segments);
        placeSphere(mesh.geometry, {scale[0], scale[1], scale[2]}, {centre[0], centre[1], centre[2]});
    } else if (shape == "Capsule") {
        float radius = 0.25f, height = 2.0f;
        uint32_t bones = 3, segments = 12;
        if (!source.Number(node, at, "Radius", radius) || !source.Number(node, at, "Height", height) ||
            !source.Unsigned(node, at, "Bones", bones) || !source.Unsigned(node, at, "Segments", segments)) {
            return false;
        }
        if (bones < 1 || bones > 32 || segments < 3 || radius <= 0.0f || height < 2.0f * radius) {
            return source.Fail(at, "a capsule needs 1 to 32 bones, 3 segments, a radius above 0 and a height of "
                                   "two radii at least");
        }
        mesh.geometry = MakeCapsule(radius, height, bones, segments);
        mesh.skinned = true;
        mesh.skeleton = static_cast<uint32_t>(skeletons.size());
        skeletons.push_back({mesh.name.empty() ? "Spine" : mesh.name, bones, height / static_cast<float>(bones)});
    } else if (shape == "Triangles") {
        if (!readTriangles(source, node, at, mesh.geometry)) {
            return false;
        }
    } else {
        return source.Fail(BakeSource::Key(at, "Shape"), "\"" + shape + "\" is none of Box, Sphere, Capsule, Triangles");
    }
    return true;
}

uint32_t writeMesh(ImageWriter& image, uint32_t record, const Mesh& mesh, const std::vector<Skeleton>& skeletons) {
    const MeshGeometry& g = mesh.geometry;
    auto* data = image.At<MeshData>(record);
    CopyText(data->name, sizeof(data->name), mesh.name);
    data->flags = mesh.skinned ? MeshData::Skinned : 0;
    CopyText(data->materialPath, sizeof(data->materialPath), mesh.material);
    data->skeleton = mesh.skeleton;
    WriteMeshGeometry(image, record, g);
    uint32_t skin = 0;
    if (mesh.skinned) {
        // Each bind matrix takes a vertex from the rest pose into its bone's frame.
        const Skeleton& skeleton = skeletons[mesh.skeleton];
        skin = image.Add<SkinData>();
        const uint32_t entries = image.Add<SkinEntryData>(skeleton.bones);
        for (uint32_t b = 0; b < skeleton.bones; ++b) {
            auto* entry = image.At<SkinEntryData>(entries + b * static_cast<uint32_t>(sizeof(SkinEntryData)));
            entry->joint = b;
            entry->bind = Matrix::Translation(0.0f, -skeleton.section * static_cast<float>(b), 0.0f);
        }
        image.At<SkinData>(skin)->entryCount = skeleton.bones;
        image.At<SkinData>(skin)->fixupCount = 1;
        image.Point(skin, &SkinData::entries, entries);
    }
    image.Point(record, &MeshData::skin, skin);
    return record;
}

void writeSkeleton(ImageWriter& image, uint32_t record, const Skeleton& skeleton) {
    const uint32_t bones = image.Add<BoneData>(skeleton.bones);
    for (uint32_t b = 0; b < skeleton.bones; ++b) {
        auto* bone = image.At<BoneData>(bones + b * static_cast<uint32_t>(sizeof(BoneData)));
        CopyText(bone->name, sizeof(bone->name), "Bone" + std::to_string(b));
        bone->parent = b == 0 ? BoneData::NoParent : static_cast<int32_t>(b - 1);
    }
    auto* data = image.At<SkeletonData>(record);
    CopyText(data->name, sizeof(data->name), skeleton.name);
    data->boneCount = skeleton.bones;
    data->fixupCount = 1;
    image.Point(record, &SkeletonData::bones, bones);
}

struct Animation {
    std::string name;
    uint32_t skeleton = 0;
    uint32_t frames = 31;
    uint32_t fps = 30;
    float degrees = 45.0f;
};

bool readAnimation(const BakeSource& source, const FileObjectSubNode& node, const std::string& at, Animation& out,
                   const std::vector<Skeleton>& skeletons) {
    if (!source.Text(node, at, "Name", out.name) || !source.Unsigned(node, at, "Skeleton", out.skeleton) ||
        !source.Unsigned(node, at, "Frames", out.frames) || !source.Unsigned(node, at, "FPS", out.fps) ||
        !source.Number(node, at, "Degrees", out.degrees)) {
        return false;
    }
    if (out.name.size() >= 64) {
        return source.Fail(BakeSource::Key(at, "Name"), "is longer than 63 characters");
    }
    if (out.skeleton >= skeletons.size()) {
        return source.Fail(BakeSource::Key(at, "Skeleton"), "names no skeleton (a capsule mesh makes one)");
    }
    if (out.frames < 1) {
        return source.Fail(BakeSource::Key(at, "Frames"), "must be 1 or more");
    }
    return true;
}

// Every bone turns about z from rest at the first frame to the angle at the last: the chain
// bends, the more the further up.
void writeAnimation(ImageWriter& image, uint32_t record, const Animation& animation, const Skeleton& skeleton) {
    const uint32_t keys = animation.frames > 1 ? 2 : 1;
    const uint32_t tracks = image.Add<TrackData>(skeleton.bones);
    const float half = animation.degrees * 3.14159265358979f / 360.0f;
    for (uint32_t b = 0; b < skeleton.bones; ++b) {
        const uint32_t track = tracks + b * static_cast<uint32_t>(sizeof(TrackData));
        const std::vector<uint32_t> frames = keys == 2 ? std::vector<uint32_t>{0, animation.frames - 1}
                                                       : std::vector<uint32_t>{0};
        const Vector3 rest(0.0f, b == 0 ? 0.0f : skeleton.section, 0.0f);
        std::vector<Vector4> rotations = {{0, 0, 0, 1}};
        if (keys == 2) {
            rotations.push_back({0, 0, std::sin(half), std::cos(half)});
        }
        WriteTrack(image, track, b, frames, std::vector<Vector3>(keys, rest), rotations);
    }
    WriteClipHeader(image, record, animation.name, animation.skeleton, animation.frames, animation.fps, skeleton.bones,
                    tracks);
}

}  // namespace

bool BakeModel(const BakeSource& source, ImageWriter& image) {
    const FileObjectSubNode& root = source.Root();
    std::vector<const FileObjectSubNode*> meshNodes, animationNodes;
    if (!source.Objects(root, "", "Meshes", meshNodes) || !source.Objects(root, "", "Animations", animationNodes)) {
        return false;
    }
    if (meshNodes.empty()) {
        return source.Fail("Meshes", "needs one mesh at least");
    }
    std::vector<Mesh> meshes(meshNodes.size());
    std::vector<Skeleton> skeletons;
    for (size_t i = 0; i < meshes.size(); ++i) {
        if (!readMesh(source, *meshNodes[i], BakeSource::Item("", "Meshes", i), meshes[i], skeletons)) {
            return false;
        }
    }
    std::vector<Animation> animations(animationNodes.size());
    for (size_t i = 0; i < animations.size(); ++i) {
        if (!readAnimation(source, *animationNodes[i], BakeSource::Item("", "Animations", i), animations[i], skeletons)) {
            return false;
        }
    }

    const uint32_t header = image.Add<ModelData>();
    const uint32_t meshTable = image.Add<MeshData>(static_cast<uint32_t>(meshes.size()));
    const uint32_t skeletonTable = image.Add<SkeletonData>(static_cast<uint32_t>(skeletons.size()));
    const uint32_t animationTable = image.Add<AnimationData>(static_cast<uint32_t>(animations.size()));
    Vector3 low(1e30f, 1e30f, 1e30f), high(-1e30f, -1e30f, -1e30f);
    for (size_t i = 0; i < meshes.size(); ++i) {
        for (const Vector3& p : meshes[i].geometry.positions) {
            low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
            high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
        }
        writeMesh(image, meshTable + static_cast<uint32_t>(i * sizeof(MeshData)), meshes[i], skeletons);
    }
    for (size_t i = 0; i < skeletons.size(); ++i) {
        writeSkeleton(image, skeletonTable + static_cast<uint32_t>(i * sizeof(SkeletonData)), skeletons[i]);
    }
    for (size_t i = 0; i < animations.size(); ++i) {
        writeAnimation(image, animationTable + static_cast<uint32_t>(i * sizeof(AnimationData)), animations[i],
                       skeletons[animations[i].skeleton]);
    }
    WriteModelHeader(image, header, {static_cast<uint32_t>(meshes.size()), meshTable},
                     {static_cast<uint32_t>(skeletons.size()), skeletonTable},
                     {static_cast<uint32_t>(animations.size()), animationTable}, low, high);
    return true;
}

void WriteMeshGeometry(ImageWriter& image, uint32_t record, const MeshGeometry& g) {
    auto* data = image.At<MeshData>(record);
    data->vertexCount = static_cast<uint32_t>(g.positions.size());
    data->indexCount = static_cast<uint32_t>(g.indices.size());
    data->fixupCount = 9;
    image.Point(record, &MeshData::positions, image.AddArray(g.positions));
    image.Point(record, &MeshData::uvs, image.AddArray(g.uvs));
    image.Point(record, &MeshData::normals, image.AddArray(g.normals));
    image.Point(record, &MeshData::tangents, image.AddArray(g.tangents));
    image.Point(record, &MeshData::binormals, image.AddArray(g.binormals));
    image.Point(record, &MeshData::jointIndices, image.AddArray(g.joints));
    image.Point(record, &MeshData::jointWeights, image.AddArray(g.weights));
    image.Point(record, &MeshData::indices, image.AddArray(g.indices));
}

void WriteTrack(ImageWriter& image, uint32_t record, uint32_t joint, const std::vector<uint32_t>& frames,
                const std::vector<Vector3>& translations, const std::vector<Vector4>& rotations) {
    const auto keys = static_cast<uint32_t>(frames.size());
    const uint32_t frameAt = image.AddArray(frames);
    const uint32_t translationAt = image.AddArray(translations);
    const uint32_t scaleAt = image.AddArray(std::vector<Vector3>(keys, Vector3(1, 1, 1)));
    const uint32_t rotationAt = image.AddArray(rotations);
    auto* data = image.At<TrackData>(record);
    data->joint = joint;
    data->keyCount = keys;
    data->fixupCount = 4;
    image.Point(record, &TrackData::frames, frameAt);
    image.Point(record, &TrackData::translations, translationAt);
    image.Point(record, &TrackData::scales, scaleAt);
    image.Point(record, &TrackData::rotations, rotationAt);
}

void WriteClipHeader(ImageWriter& image, uint32_t record, const std::string& name, uint32_t skeleton, uint32_t frames,
                     uint32_t fps, uint32_t tracks, uint32_t trackTable) {
    auto* data = image.At<AnimationData>(record);
    CopyText(data->name, sizeof(data->name), name);
    data->skeleton = skeleton;
    data->frameCount = frames;
    data->fps = fps;
    data->trackCount = tracks;
    data->fixupCount = 1;
    image.Point(record, &AnimationData::tracks, trackTable);
}

void WriteModelHeader(ImageWriter& image, uint32_t header, Table meshes, Table skeletons, Table animations,
                      const Vector3& low, const Vector3& high) {
    auto* model = image.At<ModelData>(header);
    model->meshCount = meshes.count;
    model->skeletonCount = skeletons.count;
    model->animationCount = animations.count;
    model->corner1 = low;
    model->corner2 = high;
    model->fixupCount = 3;
    image.Point(header, &ModelData::meshes, meshes.offset);
    image.Point(header, &ModelData::skeletons, skeletons.offset);
    image.Point(header, &ModelData::animations, animations.offset);
}

}  // namespace Talvek::Bake
