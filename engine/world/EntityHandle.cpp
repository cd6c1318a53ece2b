#include "engine/world/EntityHandle.h"

#include <cstring>

#include "engine/foundation/math/AABB.h"
#include "engine/foundation/data/BakeHelper.h"
#include "engine/world/World.h"

namespace Talvek {

std::string EntityHandle::Name() const {
    const World::NameRecord& record = world_->names_[id_];
    return std::string(record.data(), strnlen(record.data(), World::NAME_SIZE));
}

void EntityHandle::Name(const std::string& name) {
    BakeHelper::CopyString(world_->names_[id_].data(), name, World::NAME_SIZE);
}

std::string EntityHandle::Type() const {
    const World::NameRecord& record = world_->types_[id_];
    return std::string(record.data(), strnlen(record.data(), World::NAME_SIZE));
}

EntityHandle EntityHandle::Parent() const { return EntityHandle(world_, world_->parents_[id_]); }

const std::vector<uint32_t>& EntityHandle::Children() const { return world_->children_[id_]; }

EntityHandle EntityHandle::Child(unsigned n) const { return EntityHandle(world_, world_->children_[id_][n]); }

unsigned EntityHandle::ChildCount() const { return static_cast<unsigned>(world_->children_[id_].size()); }

const AABB& EntityHandle::BoundingBox() const { return world_->boxes_[id_]; }

void EntityHandle::BoundingBox(const AABB& box) { world_->boxes_[id_] = box; }

bool EntityHandle::ComponentExists(unsigned typeId) const { return ComponentHandle(typeId) != nullptr; }

// A removed id has an emptied component list and a reset slot row: it reports no component.
unsigned* EntityHandle::ComponentHandle(unsigned typeId) const {
    if (world_ == nullptr || id_ >= world_->EntityCount()) {
        return nullptr;
    }
    const std::vector<uint32_t>& slots = world_->slotByType_[id_];
    if (typeId >= slots.size() || slots[typeId] == World::None) {
        return nullptr;
    }
    const std::vector<unsigned*>& handles = world_->componentHandles_[id_];
    return slots[typeId] < handles.size() ? handles[slots[typeId]] : nullptr;
}

EntitySystem* EntityHandle::systemByType_(unsigned typeId) const {
    if (world_ == nullptr || typeId >= world_->systemIndexByType_.size()) {
        return nullptr;
    }
    const uint32_t index = world_->systemIndexByType_[typeId];
    return index == World::None ? nullptr : world_->systems_[index];
}

}  // namespace Talvek
