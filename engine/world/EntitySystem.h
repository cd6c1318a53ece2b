// The base of every entity system. A system owns all components of one component type in
// one World: a stable handle per component (a cell holding the index, the same pointer for
// the life of the system; cells are allocated in blocks of consecutive indices, so that a
// walk over handles reads few cache lines), the active list in ascending index order,
// freed indices reused smallest first, the owner entity of each component, and the columns of
// the derived system (one member vector per property, one row per index; a CellColumn where a
// row's value must keep its address).
// Threads: update functions, handles and iterators run on the update thread during a frame;
// creation, destruction and the hooks run on the main thread during the handshake or while
// loading. Nothing here locks. The static create-function and attribute tables are filled by
// static initialisers and only read afterwards.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/foundation/templates/DelegateEx.h"
#include "engine/world/Attribute.h"
#include "engine/world/AttributeAccessors.h"
#include "engine/world/CellColumn.h"
#include "engine/world/EntityHandle.h"
#include "engine/world/FixedString.h"
#include "engine/world/World.h"

namespace Talvek {

class Color;
class Vector2;
class Vector3;
class Vector4;

class EntitySystem {
public:
    using FixedString = Talvek::FixedString;
    using AttributeType = Talvek::AttributeType;
    using Attribute = Talvek::Attribute;
    using AttributeParam = Talvek::AttributeParam;
    using AttributeTable = Talvek::AttributeTable;
    using CreateFunction = EntitySystem* (*)();

    static constexpr uint32_t ListEnd = 0xFFFFFFFFu;
    static constexpr unsigned MAX_ARRAY_SIZE = ATTRIBUTE_ARRAY_SLOTS;

    // A node of the active list: component indices, ListEnd at the ends.
    struct Node {
        uint32_t index = 0;
        uint32_t next = 0;
        uint32_t prev = 0;
    };

    // Walks the active components from the head in ascending index order. Standing on a
    // component that is destroyed during the walk, it still steps on; components destroyed
    // ahead of it are passed over.
    class ComponentIterator {
    public:
        ComponentIterator(const EntitySystem* system, uint32_t current)
            : system_(system), current_(current) {}
        bool Valid() const { return current_ != ListEnd; }
        unsigned operator*() const { return system_->nodes_[current_].index; }
        ComponentIterator& operator++() {
            do {
                current_ = system_->nodes_[current_].next;
            } while (current_ != ListEnd && system_->active_[current_] == 0);
            return *this;
        }
        ComponentIterator operator++(int) {
            ComponentIterator old = *this;
            ++*this;
            return old;
        }

    private:
        const EntitySystem* system_;
        uint32_t current_;
    };

    EntitySystem() = default;
    // Not copyable: a system owns its handles and attribute tables.
    EntitySystem(const EntitySystem&) = delete;
    EntitySystem& operator=(const EntitySystem&) = delete;

    // Virtual operations, in this fixed order.
    virtual unsigned SystemId() const = 0;
    // Frees the vectors; the handle cells belong to Deinit.
    virtual ~EntitySystem() = default;
    // Registers the columns, then returns PostInit's result. The base returns false.
    [[nodiscard]] virtual bool Init() { return false; }
    // Registers the per-frame updates. The base returns true.
    virtual bool PostInit() { return true; }
    // Destroys every component, frees the handle cells, empties every column and the column
    // registry (so Init may register again). An override calls this at its end.
    virtual void Deinit();
    virtual void PrepareComponent(unsigned* component) { (void)component; }
    virtual void AwakeComponent(unsigned* component) { (void)component; }
    virtual void InitComponent(unsigned* component) { (void)component; }
    virtual void DeinitComponent(unsigned* component) { (void)component; }
    virtual void ReparentComponent(unsigned* component) { (void)component; }
    // The one generic signal between level objects; called only by game code.
    virtual void TriggerComponent(unsigned* component) { (void)component; }

    Talvek::World* World() const { return world_; }
    void World(Talvek::World* world) { world_ = world; }
    // Indices ever allocated, freed ones included.
    unsigned ComponentCount() const { return static_cast<unsigned>(handles_.size()); }
    // The entity that owns the component of that index.
    EntityHandle ComponentEntity(unsigned index) const { return EntityHandle(world_, owners_[index]); }
    // The stable handle of an index below ComponentCount().
    unsigned* ComponentHandle(unsigned index) const { return handles_[index]; }
    // True when the index is linked in the active list.
    bool IsActive(unsigned index) const { return index < active_.size() && active_[index] != 0; }
    ComponentIterator ActiveComponentIterator() const { return ComponentIterator(this, head_); }
    // Calls f(begin, end) for each run of consecutive active indices, in ascending order, so
    // that an update loops over plain index ranges of its columns. Each run is found before f
    // is called with it: a loop that destroys components walks ActiveComponentIterator instead.
    template <class F>
    void ForEachActiveRun(F&& f) const;
    // The world's visible entities that have a component of this system's type.
    World::VisibleComponentIterator VisibleComponentIterator() const;

    unsigned* CreateComponent(unsigned entityId) { return createComponent_(entityId); }
    // Creates the component and fills it from a whole packed record of this type.
    unsigned* CreateComponent(unsigned entityId, char* data);
    // Unlinks the component, destroys its cells (CellColumn) and frees its index for reuse; no
    // hook runs. A handle that is not this system's, or of a component already destroyed, is
    // ignored.
    void DestroyComponent(unsigned* component);

    void PrepareAllComponents();
    void AwakeAllComponents();
    void InitAllComponents();
    void DeinitAllComponents();

    // Appends the update to the world's list of that phase (phase 4 is never run).
    void RegisterUpdate(unsigned phase, const DelegateEx<float, void>& update);
    // Makes count components' storage for a freshly created system: cells holding 0..count-1,
    // zeroed nodes and owners, every column at count rows of its default. The caller writes
    // the list, the free heap and the owners next.
    void ResizeSystem(unsigned count);

    // Storage access for loaders and writers of whole systems.
    std::vector<Node>& Nodes() { return nodes_; }
    std::vector<uint32_t>& Owners() { return owners_; }
    std::vector<uint32_t>& FreeIndices() { return freeIndices_; }
    uint32_t Head() const { return head_; }
    uint32_t Tail() const { return tail_; }
    // Sets the list ends and rebuilds the active flags from the list (after a load).
    void ListEnds(uint32_t head, uint32_t tail);

    // The system of a component-type id from its create function, or null when none exists.
    static EntitySystem* Create(unsigned typeId);
    // Stores a create function under an id (a later one replaces it).
    static void RegisterCreateFunction(unsigned typeId, CreateFunction create);
    static const std::vector<CreateFunction>* VirtualConstructors() { return virtualConstructors_; }

    // The attribute table of a component-type id, growing the tables to id + 1. The reference
    // is valid until the tables grow again: use it at once.
    static AttributeTable& GetAttributeTable(unsigned typeId);

    // Appends an attribute to the table of System::Id: a Value column (std::vector<bool> for
    // a bool declared value is std::vector<uint32_t>; an array is std::vector<std::vector<E>>)
    // whose column default is *Default (arrays default to the empty list). Returns a marker.
    template <class System, class Value, auto Column, auto Default = nullptr>
    static bool RegisterAttribute(const std::string& name);

    // The type code of a declared value type; every other type is 0.
    static AttributeType guessType_(const bool&) { return AttributeBool; }
    static AttributeType guessType_(const float&) { return AttributeFloat; }
    static AttributeType guessType_(const unsigned&) { return AttributeUnsigned; }
    static AttributeType guessType_(const FixedString&) { return AttributeString; }
    static AttributeType guessType_(const Color&) { return AttributeColor; }
    static AttributeType guessType_(const Vector2&) { return AttributeVector2; }
    static AttributeType guessType_(const Vector3&) { return AttributeVector3; }
    static AttributeType guessType_(const Vector4&) { return AttributeVector4; }
    template <class T>
    static AttributeType guessType_(const T&) { return AttributeAny; }

protected:
    // Registers a value column with its four functions; new and reset rows take *Default
    // (nullptr: the value-initialised element, for pointers, handles and lists).
    template <auto Default, class T>
    void RegisterColumn(std::vector<T>& column);
    // Registers a column of stable cells: a fresh cell for each created component, destroyed
    // when the component is.
    template <class T>
    void RegisterColumn(CellColumn<T>& column);

private:
    friend class Talvek::World;

    using SizeFunction = unsigned (*)(void* column);
    using ResizeFunction = void (*)(void* column, unsigned rows);
    using DefaultFunction = void (*)(void* column, unsigned row);

    unsigned* createComponent_(unsigned entityId);
    void pushBackAttributes_();
    void initAttributes_(unsigned index);
    void linkReused_(uint32_t index);
    void walkActive_(void (EntitySystem::*hook)(unsigned*));
    // The cell of an index, its block allocated (each cell holding its own index) on first use.
    unsigned* cell_(unsigned index);

    static void destroyAttributeTable_();
    static void destroyVirtualConstructors_();

    template <class T, auto Default>
    static T columnDefault_() {
        if constexpr (std::is_null_pointer_v<decltype(Default)>) {
            return T{};
        } else {
            return static_cast<T>(*Default);
        }
    }

    static constexpr unsigned CellsPerBlock = 64;

    Talvek::World* world_ = nullptr;
    std::vector<std::unique_ptr<unsigned[]>> cellBlocks_;   // the cells of CellsPerBlock indices each
    std::vector<unsigned*> handles_;                       // per index: its cell in cellBlocks_
    std::vector<Node> nodes_;
    uint32_t head_ = ListEnd;
    uint32_t tail_ = ListEnd;
    std::vector<uint32_t> freeIndices_;   // a min-heap
    std::vector<uint32_t> owners_;
    std::vector<uint8_t> active_;         // per index: linked in the active list
    std::vector<void*> columns_;
    std::vector<SizeFunction> sizeFunctions_;
    std::vector<ResizeFunction> resizeFunctions_;
    std::vector<DefaultFunction> defaultFunctions_;
    std::vector<DefaultFunction> releaseFunctions_;   // per column: null, or what a destroyed row does

    static std::vector<CreateFunction>* virtualConstructors_;
    static std::vector<AttributeTable>* serializableAttributes_;
};

template <class F>
void EntitySystem::ForEachActiveRun(F&& f) const {
    const uint8_t* flags = active_.data();
    const std::size_t count = active_.size();
    std::size_t begin = 0;
    while (begin < count) {
        const void* first = std::memchr(flags + begin, 1, count - begin);
        if (first == nullptr) {
            return;
        }
        begin = static_cast<std::size_t>(static_cast<const uint8_t*>(first) - flags);
        const void* stop = std::memchr(flags + begin, 0, count - begin);
        const std::size_t end = stop != nullptr ? static_cast<std::size_t>(static_cast<const uint8_t*>(stop) - flags) : count;
        f(static_cast<unsigned>(begin), static_cast<unsigned>(end));
        begin = end;
    }
}

template <auto Default, class T>
void EntitySystem::RegisterColumn(std::vector<T>& column) {
    columns_.push_back(&column);
    sizeFunctions_.push_back([](void* c) {
        return static_cast<unsigned>(static_cast<std::vector<T>*>(c)->size());
    });
    resizeFunctions_.push_back([](void* c, unsigned rows) {
        static_cast<std::vector<T>*>(c)->resize(rows, columnDefault_<T, Default>());
    });
    defaultFunctions_.push_back([](void* c, unsigned row) {
        (*static_cast<std::vector<T>*>(c))[row] = columnDefault_<T, Default>();
    });
    releaseFunctions_.push_back(nullptr);   // a value row keeps its values until reused
}

template <class T>
void EntitySystem::RegisterColumn(CellColumn<T>& column) {
    columns_.push_back(&column);
    sizeFunctions_.push_back([](void* c) { return static_cast<CellColumn<T>*>(c)->size(); });
    resizeFunctions_.push_back([](void* c, unsigned rows) { static_cast<CellColumn<T>*>(c)->resize(rows); });
    defaultFunctions_.push_back([](void* c, unsigned row) { static_cast<CellColumn<T>*>(c)->Renew(row); });
    releaseFunctions_.push_back([](void* c, unsigned row) { static_cast<CellColumn<T>*>(c)->Renew(row); });
}

template <class System, class Value, auto Column, auto Default>
bool EntitySystem::RegisterAttribute(const std::string& name) {
    using Traits = AttributeValueTraits<Value>;
    using Stored = typename Traits::Stored;
    static_assert(std::is_same_v<decltype(Column), std::vector<Stored> System::*>,
                  "the column must be a std::vector of the value's stored type");

    auto* attribute = new Attribute;
    attribute->name = name;
    attribute->type = guessType_(typename Traits::Element{});
    attribute->size = Traits::packedSize;
    attribute->isArray = Traits::isArray;
    if constexpr (Traits::isArray) {
        BindAttributeAccessors<ArrayAttributeAccessors<System, typename Traits::StoredElement, Column>>(
            *attribute);
    } else {
        static_assert(!std::is_null_pointer_v<decltype(Default)>, "a scalar attribute needs its default");
        BindAttributeAccessors<ScalarAttributeAccessors<System, Stored, Column, Default>>(*attribute);
    }
    BindAttributeSerializers(*attribute);
    GetAttributeTable(System::Id).Append(attribute);
    return true;
}

// Registers a system's create function under its id while the library loads.
class SystemRegistrar {
public:
    SystemRegistrar(unsigned id, EntitySystem* (*create)()) { EntitySystem::RegisterCreateFunction(id, create); }
};

// What a handle's column reader returns: a scalar by value, anything larger by const
// reference to the row (valid until the column next grows).
template <class T>
using ColumnValue = std::conditional_t<std::is_scalar_v<T>, T, const T&>;

}  // namespace Talvek

// Declares, inside a component handle (members system_ and component_), the accessor pair of
// one column of its system: Name() reads the component's row, Name(value) writes it. Type may
// be a pointer type (the writer takes the pointer itself by const reference).
#define TALVEK_COLUMN_ACCESSORS(Type, Name, column)                                              \
    ::Talvek::ColumnValue<Type> Name() const { return system_->column[*component_]; }          \
    void Name(const std::type_identity_t<Type>& value) const { system_->column[*component_] = value; }
