#include "tools/bakers/CharacterBaker.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/foundation/math/Angle.h"
#include "engine/graphics/resources/ModelData.h"
#include "tools/bakers/BakeSource.h"
#include "tools/bakers/ModelBaker.h"
#include "tools/bakers/Shapes.h"

namespace Talvek::Bake {

namespace {

constexpr uint32_t MaxBones = 32;   // the skinned shader's joint table

struct Bone {
    std::string name;
    int32_t parent = BoneData::NoParent;
    Vector3 local;   // rest position in the parent's frame
    Vector3 world;   // rest position in the model's frame
};

struct Track {
    std::vector<uint32_t> frames;
    std::vector<Vector4> rotations;
    std::vector<Vector3> translations;
};

struct Clip {
    std::string name;
    uint32_t frames = 1;
    uint32_t fps = 30;
    std::vector<Track> tracks;   // one per bone, in bone order
};

int32_t findBone(const std::vector<Bone>& bones, const std::string& name) {
    for (size_t i = 0; i < bones.size(); ++i) {
        if (bones[i].name == name) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

bool readBoneName(const BakeSource& source, const FileObjectSubNode& node, const std::string& at,
                  const std::vector<Bone>& bones, uint32_t& out) {
    std::string name;
    if (!source.Text(node, at, "Bone", name)) {
        return false;
    }
    const int32_t bone = findBone(bones, name);
    if (bone < 0) {
        return source.Fail(BakeSource::Key(at, "Bone"), "\"" + name + "\" is no bone of the character");
    }
    out = static_cast<uint32_t>(bone);
    return true;
}

bool readBones(const BakeSource& source, const std::vector<const FileObjectSubNode*>& nodes, std::vector<Bone>& bones) {
    if (nodes.empty() || nodes.size() > MaxBones) {
        return source.Fail("Bones", "needs 1 to " + std::to_string(MaxBones) + " bones");
    }
    for (size_t i = 0; i < nodes.size(); ++i) {
        const std::string at = BakeSource::Item("", "Bones", i);
        Bone bone;
        std::string parent;
        float position[3] = {0, 0, 0};
        if (!source.Text(*nodes[i], at, "Name", bone.name) || !source.OptionalText(*nodes[i], at, "Parent", parent) ||
            !source.Numbers(*nodes[i], at, "Position", 3, position)) {
            return false;
        }
        if (bone.name.empty() || bone.name.size() >= sizeof(BoneData::name)) {
            return source.Fail(BakeSource::Key(at, "Name"), "must have 1 to 63 characters");
        }
        if (findBone(bones, bone.name) >= 0) {
            return source.Fail(BakeSource::Key(at, "Name"), "\"" + bone.name + "\" names two bones");
        }
        bone.local = {position[0], position[1], position[2]};
        if (i == 0) {
            if (!parent.empty()) {
                return source.Fail(BakeSource::Key(at, "Parent"), "the first bone is the root and has no parent");
            }
            bone.world = bone.local;
        } else {
            bone.parent = findBone(bones, parent);
            if (bone.parent < 0) {
                return source.Fail(BakeSource::Key(at, "Parent"),
                                   parent.empty() ? "is missing (only the first bone is a root)"
                                                  : "\"" + parent + "\" names no bone before this one");
            }
            bone.world = bones[static_cast<size_t>(bone.parent)].world + bone.local;
        }
        bones.push_back(bone);
    }
    return true;
}

// A capsule of the radius from one point to another: the generated one stands on the origin
// along +y, so it is turned onto the segment and moved to its start.
bool makeSegmentCapsule(const BakeSource& source, const std::string& at, float radius, const Vector3& from,
                        const Vector3& to, uint32_t segments, MeshGeometry& out) {
    const Vector3 axis = to - from;
    const float length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    if (radius <= 0.0f || segments < 3 || length < 2.0f * radius) {
        return source.Fail(at, "a capsule needs a radius above 0, 3 segments and From and To two radii apart at least");
    }
    out = MakeCapsule(radius, length, 1, segments);
    const Vector3 d = axis * (1.0f / length);
    Matrix turn = Matrix::Identity;
    if (d.y < -0.9999f) {
        turn = Matrix::RotationAxisAngle(Vector3(1, 0, 0), Radian(3.14159265358979f));
    } else if (d.y < 0.9999f) {
        // The axis of the turn from +y onto d is y x d = (d.z, 0, -d.x).
        turn = Matrix::RotationAxisAngle(Vector3(d.z, 0.0f, -d.x), Radian(std::acos(std::clamp(d.y, -1.0f, 1.0f))));
    }
    for (size_t v = 0; v < out.positions.size(); ++v) {
        turn.Transform(out.positions[v]);
        out.positions[v] += from;
        turn.TransformVector(out.normals[v]);
        turn.TransformVector(out.tangents[v]);
        turn.TransformVector(out.binormals[v]);
    }
    return true;
}

bool readPart(const BakeSource& source, const FileObjectSubNode& node, const std::string& at,
              const std::vector<Bone>& bones, MeshGeometry& mesh) {
    uint32_t bone = 0;
    std::string shape;
    if (!readBoneName(source, node, at, bones, bone) || !source.Text(node, at, "Shape", shape)) {
        return false;
    }
    MeshGeometry part;
    float centre[3] = {0, 0, 0};
    if (!source.Numbers(node, at, "Centre", 3, centre)) {
        return false;
    }
    if (shape == "Box") {
        float size[3] = {0.2f, 0.2f, 0.2f};
        if (!source.Numbers(node, at, "Size", 3, size)) {
            return false;
        }
        if (size[0] <= 0.0f || size[1] <= 0.0f || size[2] <= 0.0f) {
            return source.Fail(BakeSource::Key(at, "Size"), "must be above 0 on every axis");
        }
        part = MakeBox({size[0], size[1], size[2]}, {centre[0], centre[1], centre[2]});
    } else if (shape == "Sphere") {
        float radius = 0.1f;
        uint32_t rings = 6, segments = 10;
        if (!source.Number(node, at, "Radius", radius) || !source.Unsigned(node, at, "Rings", rings) ||
            !source.Unsigned(node, at, "Segments", segments)) {
            return false;
        }
        if (rings < 2 || segments < 3 || radius <= 0.0f) {
            return source.Fail(at, "a sphere needs a radius above 0, 2 rings and 3 segments at least");
        }
        part = MakeSphere(radius, rings, segments);
        for (Vector3& p : part.positions) {
            p += Vector3(centre[0], centre[1], centre[2]);
        }
    } else if (shape == "Capsule") {
        float radius = 0.1f, from[3] = {0, 0, 0}, to[3] = {0, 1, 0};
        uint32_t segments = 10;
        if (!source.Number(node, at, "Radius", radius) || !source.Numbers(node, at, "From", 3, from) ||
            !source.Numbers(node, at, "To", 3, to) || !source.Unsigned(node, at, "Segments", segments) ||
            !makeSegmentCapsule(source, at, radius, {from[0], from[1], from[2]}, {to[0], to[1], to[2]}, segments,
                                part)) {
            return false;
        }
    } else {
        return source.Fail(BakeSource::Key(at, "Shape"), "\"" + shape + "\" is none of Box, Sphere, Capsule");
    }
    // Into the model's frame at rest, every vertex wholly on its bone.
    const auto base = static_cast<uint32_t>(mesh.positions.size());
    for (size_t v = 0; v < part.positions.size(); ++v) {
        mesh.positions.push_back(part.positions[v] + bones[bone].world);
        mesh.joints.insert(mesh.joints.end(), {bone, 0, 0, 0});
        mesh.weights.push_back({1, 0, 0, 0});
    }
    mesh.uvs.insert(mesh.uvs.end(), part.uvs.begin(), part.uvs.end());
    mesh.normals.insert(mesh.normals.end(), part.normals.begin(), part.normals.end());
    mesh.tangents.insert(mesh.tangents.end(), part.tangents.begin(), part.tangents.end());
    mesh.binormals.insert(mesh.binormals.end(), part.binormals.begin(), part.binormals.end());
    for (uint32_t index : part.indices) {
        mesh.indices.push_back(base + index);
    }
    return true;
}

// A flat list of triples, one per key; empty when absent and optional.
bool readTriples(const BakeSource& source, const FileObjectSubNode& node, const std::string& at, const char* key,
                 size_t keys, bool required, std::vector<Vector3>& out) {
    std::vector<float> values;
    if (!source.NumberList(node, at, key, values)) {
        return false;
    }
    if (values.empty() && !required) {
        return true;
    }
    if (values.size() != keys * 3) {
        return source.Fail(BakeSource::Key(at, key), "needs x, y, z for each of the " + std::to_string(keys) + " keys");
    }
    for (size_t k = 0; k < keys; ++k) {
        out.push_back({values[k * 3], values[k * 3 + 1], values[k * 3 + 2]});
    }
    return true;
}

bool readTrack(const BakeSource& source, const FileObjectSubNode& node, const std::string& at,
               const std::vector<Bone>& bones, Clip& clip) {
    uint32_t bone = 0;
    std::vector<float> keys;
    if (!readBoneName(source, node, at, bones, bone) || !source.NumberList(node, at, "Keys", keys)) {
        return false;
    }
    Track& track = clip.tracks[bone];
    if (!track.frames.empty()) {
        return source.Fail(BakeSource::Key(at, "Bone"), "\"" + bones[bone].name + "\" has two tracks in this clip");
    }
    if (keys.empty()) {
        return source.Fail(BakeSource::Key(at, "Keys"), "needs one key frame at least");
    }
    for (size_t k = 0; k < keys.size(); ++k) {
        const float frame = keys[k];
        if (frame < 0.0f || frame != std::floor(frame) || frame >= static_cast<float>(clip.frames) ||
            (k > 0 && frame <= static_cast<float>(track.frames.back()))) {
            return source.Fail(BakeSource::Item(at, "Keys", k),
                               "must be a whole frame below " + std::to_string(clip.frames) + ", after the one before");
        }
        track.frames.push_back(static_cast<uint32_t>(frame));
    }
    std::vector<Vector3> rotations, offsets;
    if (!readTriples(source, node, at, "Rotations", keys.size(), true, rotations) ||
        !readTriples(source, node, at, "Offsets", keys.size(), false, offsets)) {
        return false;
    }
    for (size_t k = 0; k < keys.size(); ++k) {
        track.rotations.push_back(Vector4::EulerToQuaternion(rotations[k]));
        track.translations.push_back(bones[bone].local + (offsets.empty() ? Vector3() : offsets[k]));
    }
    return true;
}

bool readClip(const BakeSource& source, const FileObjectSubNode& node, const std::string& at,
              const std::vector<Bone>& bones, Clip& clip) {
    std::vector<const FileObjectSubNode*> trackNodes;
    if (!source.Text(node, at, "Name", clip.name) || !source.Unsigned(node, at, "Frames", clip.frames, true) ||
        !source.Unsigned(node, at, "FPS", clip.fps) || !source.Objects(node, at, "Tracks", trackNodes)) {
        return false;
    }
    if (clip.name.empty() || clip.name.size() >= sizeof(AnimationData::name)) {
        return source.Fail(BakeSource::Key(at, "Name"), "must have 1 to 63 characters");
    }
    if (clip.frames < 1 || clip.frames > ModelData::MaxKeys) {
        return source.Fail(BakeSource::Key(at, "Frames"), "must be 1 or more");
    }
    if (clip.fps < 1) {
        return source.Fail(BakeSource::Key(at, "FPS"), "must be 1 or more");
    }
    clip.tracks.assign(bones.size(), Track());
    for (size_t t = 0; t < trackNodes.size(); ++t) {
        if (!readTrack(source, *trackNodes[t], BakeSource::Item(at, "Tracks", t), bones, clip)) {
            return false;
        }
    }
    for (size_t b = 0; b < bones.size(); ++b) {
        if (clip.tracks[b].frames.empty()) {
            clip.tracks[b] = {{0}, {Vector4(0, 0, 0, 1)}, {bones[b].local}};
        }
    }
    return true;
}

void writeMesh(ImageWriter& image, uint32_t record, const MeshGeometry& g, const std::string& material,
               const std::vector<Bone>& bones) {
    auto* data = image.At<MeshData>(record);
    CopyText(data->name, sizeof(data->name), "Body");
    data->flags = MeshData::Skinned;
    CopyText(data->materialPath, sizeof(data->materialPath), material);
    WriteMeshGeometry(image, record, g);
    // Rest rotations are all identity, so a bind matrix only undoes its bone's rest position.
    const uint32_t skin = image.Add<SkinData>();
    const auto count = static_cast<uint32_t>(bones.size());
    const uint32_t entries = image.Add<SkinEntryData>(count);
    for (uint32_t b = 0; b < count; ++b) {
        auto* entry = image.At<SkinEntryData>(entries + b * static_cast<uint32_t>(sizeof(SkinEntryData)));
        entry->joint = b;
        entry->bind = Matrix::Translation(-bones[b].world.x, -bones[b].world.y, -bones[b].world.z);
    }
    image.At<SkinData>(skin)->entryCount = count;
    image.At<SkinData>(skin)->fixupCount = 1;
    image.Point(skin, &SkinData::entries, entries);
    image.Point(record, &MeshData::skin, skin);
}

void writeSkeleton(ImageWriter& image, uint32_t record, const std::string& name, const std::vector<Bone>& bones) {
    const auto count = static_cast<uint32_t>(bones.size());
    const uint32_t table = image.Add<BoneData>(count);
    for (uint32_t b = 0; b < count; ++b) {
        auto* bone = image.At<BoneData>(table + b * static_cast<uint32_t>(sizeof(BoneData)));
        CopyText(bone->name, sizeof(bone->name), bones[b].name);
        bone->parent = bones[b].parent;
    }
    auto* data = image.At<SkeletonData>(record);
    CopyText(data->name, sizeof(data->name), name);
    data->boneCount = count;
    data->fixupCount = 1;
    image.Point(record, &SkeletonData::bones, table);
}

void writeClip(ImageWriter& image, uint32_t record, const Clip& clip) {
    const auto count = static_cast<uint32_t>(clip.tracks.size());
    const uint32_t tracks = image.Add<TrackData>(count);
    for (uint32_t b = 0; b < count; ++b) {
        const Track& track = clip.tracks[b];
        WriteTrack(image, tracks + b * static_cast<uint32_t>(sizeof(TrackData)), b, track.frames, track.translations,
                   track.rotations);
    }
    WriteClipHeader(image, record, clip.name, 0, clip.frames, clip.fps, count, tracks);
}

}  // namespace

bool BakeCharacter(const BakeSource& source, ImageWriter& image) {
    const FileObjectSubNode& root = source.Root();
    std::string name = "Skeleton", material;
    std::vector<const FileObjectSubNode*> boneNodes, partNodes, clipNodes;
    if (!source.OptionalText(root, "", "Name", name) || !source.Text(root, "", "Material", material) ||
        !source.Objects(root, "", "Bones", boneNodes) || !source.Objects(root, "", "Parts", partNodes) ||
        !source.Objects(root, "", "Clips", clipNodes)) {
        return false;
    }
    if (material.size() >= sizeof(MeshData::materialPath)) {
        return source.Fail("Material", "is too long");
    }
    std::vector<Bone> bones;
    if (!readBones(source, boneNodes, bones)) {
        return false;
    }
    if (partNodes.empty()) {
        return source.Fail("Parts", "needs one part at least");
    }
    MeshGeometry mesh;
    for (size_t i = 0; i < partNodes.size(); ++i) {
        if (!readPart(source, *partNodes[i], BakeSource::Item("", "Parts", i), bones, mesh)) {
            return false;
        }
    }
    std::vector<Clip> clips(clipNodes.size());
    for (size_t i = 0; i < clips.size(); ++i) {
        const std::string at = BakeSource::Item("", "Clips", i);
        if (!readClip(source, *clipNodes[i], at, bones, clips[i])) {
            return false;
        }
        for (size_t j = 0; j < i; ++j) {
            if (clips[j].name == clips[i].name) {
                return source.Fail(BakeSource::Key(at, "Name"), "\"" + clips[i].name + "\" names two clips");
            }
        }
    }

    const uint32_t header = image.Add<ModelData>();
    const uint32_t meshTable = image.Add<MeshData>();
    const uint32_t skeletonTable = image.Add<SkeletonData>();
    const uint32_t clipTable = image.Add<AnimationData>(static_cast<uint32_t>(clips.size()));
    writeMesh(image, meshTable, mesh, material, bones);
    writeSkeleton(image, skeletonTable, name, bones);
    for (size_t i = 0; i < clips.size(); ++i) {
        writeClip(image, clipTable + static_cast<uint32_t>(i * sizeof(AnimationData)), clips[i]);
    }
    Vector3 low(1e30f, 1e30f, 1e30f), high(-1e30f, -1e30f, -1e30f);
    for (const Vector3& p : mesh.positions) {
        low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    }
    WriteModelHeader(image, header, {1, meshTable}, {1, skeletonTable},
                     {static_cast<uint32_t>(clips.size()), clipTable}, low, high);
    return true;
}

}  // namespace Talvek::Bake
