/*
 * Checks that Get on an entity handle gives a filled component handle only when the entity has
 * that kind and its world has the system for it, and an empty handle otherwise. Both an engine
 * kind and a kind defined here are looked up. The fixture builds each entity from an in-memory
 * concept whose components carry default attribute values, then the tests compare what Get returns
 * with what the entity and the world report directly.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/world/ComponentTypes.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/TransformSystem.h"
#include "engine/world/World.h"
#include "tests/engine/world/ConceptFixture.h"

namespace Quillmoor {
namespace {

using Talvek::EntityHandle;
using Talvek::TransformHandle;
using Talvek::Test::ConceptBlock;
using Talvek::Test::ConceptDesc;

// A kind of the game's own, found with Get.
constexpr unsigned MARK_ID = 301;

class MarkSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = MARK_ID;
    static EntitySystem* Create() { return new MarkSystem; }
    unsigned SystemId() const override { return Id; }
    bool Init() override { return PostInit(); }
};

class MarkHandle {
public:
    using SystemType = MarkSystem;
    MarkHandle() = default;
    // A default-constructed handle keeps both pointers null, which is how the test recognises an
    // empty result.
    MarkHandle(MarkSystem* system, unsigned* component) : system_(system), component_(component) {}
    MarkSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

// Built during static initialization, so the kind is registered before the fixture constructs its
// worlds.
const Talvek::SystemRegistrar markRegistrar(MARK_ID, &MarkSystem::Create);

// A packed record of every attribute's default.
std::vector<char> defaultRecord(unsigned type) {
    const Talvek::AttributeTable& table = Talvek::EntitySystem::GetAttributeTable(type);
    // Zero-filled first, so bytes that no attribute's default writes, such as gaps between
    // offsets, have a fixed value.
    std::vector<char> record(table.Size(), 0);
    for (const Talvek::Attribute* attribute : table.Attributes()) {
        attribute->setDefault(record.data() + attribute->offset);
    }
    return record;
}

class ComponentLookupTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, blocks_ first, so shutting the worlds down here lets
    // them finish while the concept blocks still exist.
    void TearDown() override {
        world_.Deinit();
        bare_.Deinit();
    }

    EntityHandle make(Talvek::World& world, std::vector<unsigned> types) {
        ConceptDesc desc{"Thing", "Thing", {}, {}};
        for (unsigned type : types) {
            desc.components.push_back({type, defaultRecord(type)});
        }
        // Each block is held by pointer, so its address stays the same when the vector grows in
        // later calls.
        blocks_.push_back(std::make_unique<ConceptBlock>(desc));
        EntityHandle out;
        world.CreateEntityImmediate(out, blocks_.back()->Root(), EntityHandle::None);
        return out;
    }

    Talvek::World world_{7, MARK_ID + 1};
    // Constructed exactly like world_; it differs only in that no entity with a Transform is made
    // in it.
    Talvek::World bare_{7, MARK_ID + 1};
    std::vector<std::unique_ptr<ConceptBlock>> blocks_;
};

TEST_F(ComponentLookupTest, ALookupReturnsTheHandleOnlyWhenEntityAndWorldHaveTheKind) {
    const EntityHandle first = make(world_, {Talvek::ComponentTypeId::Transform, MARK_ID});
    const EntityHandle second = make(world_, {Talvek::ComponentTypeId::Transform});
    const EntityHandle plain = make(world_, {MARK_ID});

    TransformHandle transform = first.Get<TransformHandle>();
    ASSERT_TRUE(transform.Exists());
    EXPECT_EQ(transform.Component(), first.ComponentHandle(Talvek::ComponentTypeId::Transform));

    // A second entity with the same kind shows that the result follows the entity asked, not the
    // first component of the system.
    transform = second.Get<TransformHandle>();
    EXPECT_EQ(transform.Component(), second.ComponentHandle(Talvek::ComponentTypeId::Transform));
    EXPECT_EQ(transform.ParentEntity(), second);

    // The entity lacks the kind: the handle is empty.
    EXPECT_FALSE(plain.Get<TransformHandle>().Exists());

    // A kind of the game's own goes through the same lookup.
    EXPECT_EQ(second.Get<MarkHandle>().system_, nullptr);
    const MarkHandle mark = first.Get<MarkHandle>();
    EXPECT_EQ(mark.system_, world_.SystemByType(MARK_ID));
    EXPECT_EQ(mark.component_, first.ComponentHandle(MARK_ID));
}

TEST_F(ComponentLookupTest, AWorldWithoutTheSystemOrAHandleWithoutWorldGivesAnEmptyHandle) {
    const EntityHandle marked = make(bare_, {MARK_ID});
    // Stops the test if a Transform system is present, since the empty handle below would then no
    // longer cover a world without one.
    ASSERT_EQ(bare_.SystemByType(Talvek::ComponentTypeId::Transform), nullptr);
    EXPECT_FALSE(marked.Get<TransformHandle>().Exists());
    EXPECT_FALSE(EntityHandle().Get<TransformHandle>().Exists());
}

}  // namespace
}  // namespace Quillmoor
