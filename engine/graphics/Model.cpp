#include "engine/graphics/Model.h"

#include <algorithm>
#include <cstring>

#include "engine/animation/AnimationController.h"
#include "engine/foundation/DataLocation.h"
#include "engine/foundation/Log.h"

namespace Talvek {

std::atomic<uint32_t> Model::formatCount_{0};
VertexFormat* Model::staticFormat_ = nullptr;
VertexFormat* Model::skinnedFormat_ = nullptr;

Model::Model(GraphicsSystem* graphics, MaterialCache* materials) : graphics_(graphics), materials_(materials) {}

Model::~Model() { Deinit(); }

bool Model::InitFile(const DataLocation& location) {
    if (location.Invalid()) {
        return false;
    }
    if (!image_.Load(location) || !ModelData::Fixup(image_)) {
        image_.Free();
        return false;
    }
    if (!counted_) {
        formatCount_.fetch_add(1);
        counted_ = true;
    }
    buildTables_();
    return true;
}

void Model::buildTables_() {
    const ModelData* model = data_();
    animationNames_.Clear();
    for (unsigned i = 0; i < model->animationCount; ++i) {
        const std::string name = Animation(i).name;
        auto* entry = animationNames_.Find(name);
        if (entry == nullptr) {
            entry = animationNames_.Insert(name, {});
        }
        entry->value.push_back(i);
    }
    boneNames_.assign(model->skeletonCount, BoneNameTable(60));
    for (unsigned s = 0; s < model->skeletonCount; ++s) {
        const SkeletonData& skeleton = Skeleton(s);
        for (unsigned b = 0; b < skeleton.boneCount; ++b) {
            // A later bone of the same name replaces the earlier one.
            const std::string name = skeleton.bones.Get()[b].name;
            if (auto* entry = boneNames_[s].Find(name)) {
                entry->value = b;
            } else {
                boneNames_[s].Insert(name, b);
            }
        }
    }
}

AABB Model::BoundingBox() const {
    if (image_.Empty()) {
        return AABB();
    }
    return AABB(data_()->corner1, data_()->corner2);
}

unsigned Model::BoneId(const std::string& name, unsigned skeleton) const {
    if (skeleton >= boneNames_.size()) {
        return NoBone;
    }
    const auto* entry = boneNames_[skeleton].Find(name);
    return entry != nullptr ? entry->value : NoBone;
}

void Model::CreateAnimationController(AnimationController*& out) {
    if (SkeletonCount() > 0) {
        out = new AnimationController(this);
    }
}

void Model::DestroyAnimationController(AnimationController*& controller) {
    delete controller;
    controller = nullptr;
}

void Model::WriteSkinning(uint8_t* buffer, unsigned bufferBytes, const Matrix& projectionView, const Matrix& world,
                          const Matrix* joints, unsigned jointCount, const SkinData* skin) {
    constexpr unsigned matrixBytes = sizeof(Matrix);
    if (bufferBytes < 2 * matrixBytes) {
        return;
    }
    const Matrix pvw = projectionView * world;
    const Matrix itWorld = world.AffineInversed().Transposed();
    std::memcpy(buffer, &pvw, matrixBytes);
    std::memcpy(buffer + matrixBytes, &itWorld, matrixBytes);
    // The joints go only as far as the buffer reaches.
    const unsigned room = (bufferBytes - 2 * matrixBytes) / matrixBytes;
    const unsigned count = std::min(jointCount, room);
    auto* out = reinterpret_cast<Matrix*>(buffer + 2 * matrixBytes);
    std::memcpy(static_cast<void*>(out), joints, size_t{count} * matrixBytes);
    if (skin == nullptr) {
        return;
    }
    const SkinEntryData* entries = skin->entries.Get();
    for (unsigned i = 0; i < skin->entryCount; ++i) {
        const unsigned joint = entries[i].joint;
        if (joint >= count) {
            continue;
        }
        Matrix bind;
        std::memcpy(static_cast<void*>(&bind), &entries[i].bind, matrixBytes);
        Matrix current;
        std::memcpy(static_cast<void*>(&current), &out[joint], matrixBytes);
        const Matrix posed = current * bind;
        std::memcpy(static_cast<void*>(&out[joint]), &posed, matrixBytes);
    }
}

}  // namespace Talvek

namespace Talvek {

void Model::Deinit() {
    meshes_.clear();
    if (counted_) {
        counted_ = false;
        formatCount_.fetch_sub(1);
    }
    animationNames_.Clear();
    boneNames_.clear();
    image_.Free();
}

}  // namespace Talvek
