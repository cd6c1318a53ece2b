#include "engine/world/EntitySystem.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "engine/foundation/core/Log.h"

namespace Talvek {

std::vector<EntitySystem::CreateFunction>* EntitySystem::virtualConstructors_ = nullptr;
std::vector<AttributeTable>* EntitySystem::serializableAttributes_ = nullptr;

// ---- Static tables ----------------------------------------------------------------------

// Both tables are built during static initialisation of the libraries and freed at process
// exit, after every world and system is gone.
EntitySystem* EntitySystem::Create(unsigned typeId) {
    if (virtualConstructors_ == nullptr || typeId >= virtualConstructors_->size()) {
        return nullptr;
    }
    CreateFunction create = (*virtualConstructors_)[typeId];
    return create != nullptr ? create() : nullptr;
}

void EntitySystem::RegisterCreateFunction(unsigned typeId, CreateFunction create) {
    if (virtualConstructors_ == nullptr) {
        virtualConstructors_ = new std::vector<CreateFunction>();
        std::atexit(&EntitySystem::destroyVirtualConstructors_);
    }
    if (virtualConstructors_->size() < typeId + 1u) {
        virtualConstructors_->resize(typeId + 1u, nullptr);
    }
    (*virtualConstructors_)[typeId] = create;
    // Every registered type gets its (possibly empty) attribute table now, while the library
    // loads, so that no later lookup grows the tables while other threads read them.
    GetAttributeTable(typeId);
}

AttributeTable& EntitySystem::GetAttributeTable(unsigned typeId) {
    if (serializableAttributes_ == nullptr) {
        serializableAttributes_ = new std::vector<AttributeTable>();
        std::atexit(&EntitySystem::destroyAttributeTable_);
    }
    if (typeId >= serializableAttributes_->size()) {
        serializableAttributes_->resize(typeId + 1u);
    }
    return (*serializableAttributes_)[typeId];
}

void EntitySystem::destroyAttributeTable_() {
    if (serializableAttributes_ == nullptr) {
        return;
    }
    for (AttributeTable& table : *serializableAttributes_) {
        table.DeleteAttributes();
    }
    delete serializableAttributes_;
    serializableAttributes_ = nullptr;
}

void EntitySystem::destroyVirtualConstructors_() {
    delete virtualConstructors_;
    virtualConstructors_ = nullptr;
}

// ---- Components -------------------------------------------------------------------------

// A component made or destroyed changes what lookups through the world may find.
unsigned* EntitySystem::createComponent_(unsigned entityId) {
    if (world_ != nullptr) {
        world_->hierarchyChanged_();
    }
    if (!freeIndices_.empty()) {
        std::pop_heap(freeIndices_.begin(), freeIndices_.end(), std::greater<uint32_t>());
        const uint32_t index = freeIndices_.back();
        freeIndices_.pop_back();
        linkReused_(index);
        owners_[index] = entityId;
        initAttributes_(index);
        return handles_[index];
    }

    const auto index = static_cast<uint32_t>(handles_.size());
    handles_.push_back(cell_(index));
    nodes_.push_back(Node{index, ListEnd, tail_});
    if (tail_ == ListEnd) {
        head_ = index;
    } else {
        nodes_[tail_].next = index;
    }
    tail_ = index;
    owners_.push_back(entityId);
    active_.push_back(1);
    pushBackAttributes_();
    return handles_[index];
}

// The smallest free index is always taken first, so every index below a reused one is active
// and the reused node goes right after its predecessor.
void EntitySystem::linkReused_(uint32_t index) {
    Node& node = nodes_[index];
    node.index = index;
    if (index == 0) {
        node.prev = ListEnd;
        node.next = head_;
        if (head_ == ListEnd) {
            tail_ = 0;
        } else {
            nodes_[head_].prev = 0;
        }
        head_ = 0;
    } else {
        Node& before = nodes_[index - 1];
        node.prev = index - 1;
        node.next = before.next;
        if (before.next == ListEnd) {
            tail_ = index;
        } else {
            nodes_[before.next].prev = index;
        }
        before.next = index;
    }
    active_[index] = 1;
}

unsigned* EntitySystem::CreateComponent(unsigned entityId, char* data) {
    unsigned* handle = createComponent_(entityId);
    GetAttributeTable(SystemId()).Set(AttributeParam{this, handle, data});
    return handle;
}

void EntitySystem::DestroyComponent(unsigned* component) {
    if (component == nullptr || *component >= handles_.size() || handles_[*component] != component) {
        Log::Warning("entity system %u: destroying a component it does not hold", SystemId());
        return;
    }
    const unsigned index = *component;
    if (active_[index] == 0) {
        return;   // already destroyed: the index is in the free heap once
    }
    // The node keeps its own links, so an iterator standing on it can still step on.
    const Node& node = nodes_[index];
    if (node.prev == ListEnd) {
        head_ = node.next;
    } else {
        nodes_[node.prev].next = node.next;
    }
    if (node.next == ListEnd) {
        tail_ = node.prev;
    } else {
        nodes_[node.next].prev = node.prev;
    }
    active_[index] = 0;
    if (world_ != nullptr) {
        world_->hierarchyChanged_();
    }
    for (std::size_t k = 0; k < columns_.size(); ++k) {
        if (releaseFunctions_[k] != nullptr) {
            releaseFunctions_[k](columns_[k], index);
        }
    }
    freeIndices_.push_back(index);
    std::push_heap(freeIndices_.begin(), freeIndices_.end(), std::greater<uint32_t>());
}

void EntitySystem::pushBackAttributes_() {
    for (std::size_t k = 0; k < columns_.size(); ++k) {
        const unsigned rows = sizeFunctions_[k](columns_[k]);
        resizeFunctions_[k](columns_[k], rows + 1);
        defaultFunctions_[k](columns_[k], rows);
    }
}

void EntitySystem::initAttributes_(unsigned index) {
    for (std::size_t k = 0; k < columns_.size(); ++k) {
        defaultFunctions_[k](columns_[k], index);
    }
}

unsigned* EntitySystem::cell_(unsigned index) {
    const unsigned block = index / CellsPerBlock;
    if (block >= cellBlocks_.size()) {
        cellBlocks_.resize(block + 1);
    }
    if (cellBlocks_[block] == nullptr) {
        cellBlocks_[block] = std::make_unique<unsigned[]>(CellsPerBlock);
        for (unsigned k = 0; k < CellsPerBlock; ++k) {
            cellBlocks_[block][k] = block * CellsPerBlock + k;
        }
    }
    return &cellBlocks_[block][index % CellsPerBlock];
}

// ---- Walks and lifecycle ----------------------------------------------------------------

// The next index is read after each call, so a hook may destroy its own component.
void EntitySystem::walkActive_(void (EntitySystem::*hook)(unsigned*)) {
    for (ComponentIterator it = ActiveComponentIterator(); it.Valid(); ++it) {
        (this->*hook)(handles_[*it]);
    }
}

void EntitySystem::PrepareAllComponents() { walkActive_(&EntitySystem::PrepareComponent); }
void EntitySystem::AwakeAllComponents() { walkActive_(&EntitySystem::AwakeComponent); }
void EntitySystem::InitAllComponents() { walkActive_(&EntitySystem::InitComponent); }
void EntitySystem::DeinitAllComponents() { walkActive_(&EntitySystem::DeinitComponent); }

void EntitySystem::Deinit() {
    for (ComponentIterator it = ActiveComponentIterator(); it.Valid(); ++it) {
        DestroyComponent(handles_[*it]);
    }
    handles_.clear();
    cellBlocks_.clear();
    nodes_.clear();
    head_ = ListEnd;
    tail_ = ListEnd;
    freeIndices_.clear();
    owners_.clear();
    active_.clear();
    for (std::size_t k = 0; k < columns_.size(); ++k) {
        resizeFunctions_[k](columns_[k], 0);
    }
    columns_.clear();
    sizeFunctions_.clear();
    resizeFunctions_.clear();
    defaultFunctions_.clear();
    releaseFunctions_.clear();
}

void EntitySystem::ResizeSystem(unsigned count) {
    // Cells of the indices kept stay where they are; blocks wholly past the new count go.
    cellBlocks_.resize((count + CellsPerBlock - 1) / CellsPerBlock);
    handles_.resize(count);
    for (unsigned i = 0; i < count; ++i) {
        handles_[i] = cell_(i);
    }
    nodes_.resize(count, Node{0, 0, 0});
    owners_.resize(count, 0);
    active_.assign(count, 0);
    for (std::size_t k = 0; k < columns_.size(); ++k) {
        resizeFunctions_[k](columns_[k], count);
        for (unsigned row = 0; row < count; ++row) {
            defaultFunctions_[k](columns_[k], row);
        }
    }
}

void EntitySystem::ListEnds(uint32_t head, uint32_t tail) {
    head_ = head;
    tail_ = tail;
    active_.assign(handles_.size(), 0);
    // A walk of at most ComponentCount() steps, so a bad list cannot loop forever.
    std::size_t steps = 0;
    for (uint32_t i = head_; i != ListEnd && i < nodes_.size() && steps < nodes_.size(); i = nodes_[i].next, ++steps) {
        active_[i] = 1;
    }
}

void EntitySystem::RegisterUpdate(unsigned phase, const DelegateEx<float, void>& update) {
    if (world_ == nullptr) {
        Log::Error("entity system %u: update registered before the system has a world", SystemId());
        return;
    }
    world_->registerUpdate_(phase, SystemId(), update);
}

World::VisibleComponentIterator EntitySystem::VisibleComponentIterator() const {
    return world_->GetVisibleComponentIterator(SystemId());
}

}  // namespace Talvek
