#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "engine/foundation/math/Matrix.h"
#include "engine/foundation/math/Vector3.h"
#include "engine/world/TransformSystem.h"
#include "engine/world/World.h"
#include "tests/engine/world/ConceptFixture.h"

namespace Talvek {
namespace {

using Test::ConceptBlock;
using Test::ConceptDesc;

std::vector<char> transformRecord(const Vector3& position, const Vector3& rotation = Vector3(0, 0, 0),
                                  const Vector3& scale = Vector3(1, 1, 1)) {
    std::vector<char> bytes(36);
    std::memcpy(bytes.data(), &position, 12);
    std::memcpy(bytes.data() + 12, &rotation, 12);
    std::memcpy(bytes.data() + 24, &scale, 12);
    return bytes;
}

ConceptDesc placed(const char* name, const Vector3& position, std::vector<ConceptDesc> children = {}) {
    return ConceptDesc{name, "Placed", {{TransformSystem::Id, transformRecord(position)}}, std::move(children)};
}

void expectNear(const Vector3& actual, const Vector3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

class TransformSystemTest : public ::testing::Test {
protected:
    void TearDown() override { world_.Deinit(); }

    EntityHandle make(const ConceptDesc& desc) {
        blocks_.push_back(std::make_unique<ConceptBlock>(desc));
        EntityHandle out;
        world_.CreateEntityImmediate(out, blocks_.back()->Root(), EntityHandle::None);
        return out;
    }
    EntityHandle makeUnder(const ConceptDesc& desc, const EntityHandle& parent) {
        blocks_.push_back(std::make_unique<ConceptBlock>(desc));
        EntityHandle out;
        world_.CreateEntityImmediate(out, blocks_.back()->Root(), parent.Handle());
        return out;
    }
    TransformHandle transform(const EntityHandle& entity) {
        return TransformHandle(static_cast<TransformSystem*>(world_.SystemByType(TransformSystem::Id)),
                               entity.ComponentHandle(TransformSystem::Id));
    }
    // The world matrix a full rebuild from the rows gives, parent chain first.
    Matrix fullRebuild(const EntityHandle& entity) {
        auto* system = static_cast<TransformSystem*>(world_.SystemByType(TransformSystem::Id));
        const Matrix local = system->LocalMatrix(*entity.ComponentHandle(TransformSystem::Id));
        const EntityHandle parent = entity.Parent();
        const bool placedByParent = parent.Exists() && parent.ComponentHandle(TransformSystem::Id) != nullptr;
        return placedByParent ? fullRebuild(parent) * local : local;
    }
    void expectRebuilt(const std::vector<EntityHandle>& entities, const char* what) {
        for (const EntityHandle& entity : entities) {
            const Matrix expected = fullRebuild(entity);
            EXPECT_EQ(std::memcmp(&transform(entity).World(), &expected, sizeof expected), 0)
                << what << ", entity " << entity.Handle();
        }
    }

    World world_{7, 32};
    std::vector<std::unique_ptr<ConceptBlock>> blocks_;
};

TEST(TransformTableTest, ThreeVectorAttributesMakeA36ByteRecord) {
    const AttributeTable& table = EntitySystem::GetAttributeTable(TransformSystem::Id);
    ASSERT_EQ(table.Count(), 3u);
    EXPECT_EQ(table.Size(), 36u);
    EXPECT_EQ(table.Find("Scale")->offset, 24u);
    EXPECT_EQ(table.Find("Rotation")->type, AttributeVector3);
}

TEST_F(TransformSystemTest, ARootsWorldMatrixIsItsLocalTranslationRotationAndScale) {
    EntityHandle root = make(ConceptDesc{
        "Root", "Placed", {{TransformSystem::Id, transformRecord(Vector3(1, 2, 3), Vector3(0, 0, 0), Vector3(2, 2, 2))}}, {}});
    TransformHandle t = transform(root);
    EXPECT_EQ(t.World()[0][0], 1.0f);   // a new component starts with identity matrices
    world_.Update(0);
    EXPECT_EQ(t.World()[0][0], 2.0f);
    EXPECT_EQ(t.World()[2][2], 2.0f);
    expectNear(t.WorldPosition(), Vector3(1, 2, 3));
    EXPECT_EQ(t.ParentEntity(), root);
}

// The child's component comes first in the active list, so the parent is computed on demand.
TEST_F(TransformSystemTest, AChildIsPlacedThroughItsParentWhateverTheComponentOrder) {
    EntityHandle child = make(placed("Child", Vector3(0, 0, 0)));
    EntityHandle parent = make(placed("Parent", Vector3(10, 0, 0)));
    world_.ReparentEntity(child, parent);
    world_.ProcessQueues();
    TransformHandle t = transform(child);
    ASSERT_LT(*t.Component(), *transform(parent).Component());

    t.Position(Vector3(1, 0, 0));
    world_.Update(0);
    expectNear(t.WorldPosition(), Vector3(11, 0, 0));

    t.Position(Vector3(0, 0, 0));
    t.WorldPosition(Vector3(11, 0, 0));
    expectNear(t.Position(), Vector3(1, 0, 0));
}

TEST_F(TransformSystemTest, ValuesWrittenAfterPhaseOneShowNextFrameUnlessRecomputed) {
    EntityHandle parent = make(placed("Parent", Vector3(10, 0, 0), {placed("Child", Vector3(1, 0, 0))}));
    TransformHandle p = transform(parent);
    TransformHandle c = transform(parent.Child(0));
    world_.Update(0);
    p.Position(Vector3(20, 0, 0));
    expectNear(c.WorldPosition(), Vector3(11, 0, 0));
    c.RecomputeWorld();   // rebuilds the parent chain from the rows
    expectNear(c.WorldPosition(), Vector3(21, 0, 0));
    expectNear(p.WorldPosition(), Vector3(20, 0, 0));
}

TEST_F(TransformSystemTest, ReparentingAndUnparentingKeepTheWorldPoint) {
    EntityHandle parent = make(placed("Parent", Vector3(10, 0, 0), {placed("Child", Vector3(1, 0, 0), {placed("Grand", Vector3(0, 1, 0))})}));
    EntityHandle other = make(placed("Other", Vector3(5, 0, 0)));
    EntityHandle child = parent.Child(0);
    EntityHandle grand = child.Child(0);
    world_.Update(0);

    world_.ReparentEntity(child, other);
    world_.ProcessQueues();
    expectNear(transform(child).Position(), Vector3(6, 0, 0));
    world_.Update(0);
    expectNear(transform(child).WorldPosition(), Vector3(11, 0, 0));

    world_.UnparentEntity(child);
    world_.ProcessQueues();
    expectNear(transform(child).Position(), Vector3(11, 0, 0));
    expectNear(transform(grand).Position(), Vector3(0, 1, 0));   // children keep their local values
    world_.Update(0);
    expectNear(transform(grand).WorldPosition(), Vector3(11, 1, 0));
}

TEST_F(TransformSystemTest, ANewComponentStartsAtTheDefaults) {
    EntityHandle e = make(ConceptDesc{"E", "Placed", {{TransformSystem::Id, {}}}, {}});   // a record of the wrong size
    TransformHandle t = transform(e);
    ASSERT_TRUE(t.Exists());
    expectNear(t.Position(), Vector3(0, 0, 0));
    expectNear(t.Scale(), Vector3(1, 1, 1));
    EXPECT_FALSE(TransformHandle().Exists());
}

// Matrices are rebuilt only when their sources change: after each change made between
// frames, every world matrix must still be the one a full rebuild from the rows gives.
TEST_F(TransformSystemTest, EveryChangeBetweenFramesReachesTheWholeSubtree) {
    EntityHandle root = make(placed("Root", Vector3(10, 0, 0), {placed("A", Vector3(1, 0, 0), {placed("B", Vector3(0, 1, 0))})}));
    EntityHandle other = make(placed("Other", Vector3(10, 0, 0)));
    EntityHandle a = root.Child(0);
    EntityHandle b = a.Child(0);
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    const std::vector<Step> steps{
        {"steady", [] {}},
        {"root moved", [&] { transform(root).Position(Vector3(20, 0, 0)); }},
        {"a turned", [&] { transform(a).Rotation(Vector3(0, 90, 0)); }},
        {"root scaled", [&] { transform(root).Scale(Vector3(2, 2, 2)); }},
        {"a under a parent placed alike", [&] {
             transform(other).Position(Vector3(20, 0, 0));
             transform(other).Scale(Vector3(2, 2, 2));
             world_.ReparentEntity(a, other);
             world_.ProcessQueues();
         }},
        {"the old parent moved", [&] { transform(root).Position(Vector3(-5, 0, 0)); }},
        {"the new parent moved", [&] { transform(other).Position(Vector3(0, 0, 7)); }},
        {"b's local matrix written", [&] { transform(b).LocalTransform(Matrix()); }},
        {"a unparented", [&] {
             world_.UnparentEntity(a);
             world_.ProcessQueues();
         }},
        {"a turned back", [&] { transform(a).Rotation(Vector3(0, 0, 0)); }},
    };
    for (const Step& step : steps) {
        step.change();
        world_.Update(0);
        expectRebuilt({root, other, a, b}, step.what);
    }
    // A forced rebuild after phase 1 is not undone by the next frame's cache.
    transform(a).Position(Vector3(3, 0, 0));
    transform(b).RecomputeWorld();
    world_.Update(0);
    expectRebuilt({b}, "recomputed");
}

// Each row keeps its parent link between frames: a row taken at the handshake by another
// entity, or an entity moved under a parent whose matrix is already cached, must not use
// the link of before.
TEST_F(TransformSystemTest, ParentLinksFollowTheHandshakesChanges) {
    EntityHandle root = make(placed("Root", Vector3(10, 0, 0), {placed("A", Vector3(1, 0, 0))}));
    EntityHandle other = make(placed("Other", Vector3(0, 0, 5)));
    EntityHandle a = root.Child(0);
    const unsigned rowOfA = *a.ComponentHandle(TransformSystem::Id);
    world_.Update(0);
    world_.Update(0);   // every matrix cached, every link known

    world_.DestroyEntity(a);
    world_.ProcessQueues();
    EntityHandle c = makeUnder(placed("C", Vector3(0, 2, 0)), other);
    ASSERT_EQ(*c.ComponentHandle(TransformSystem::Id), rowOfA) << "the new child takes A's row";
    world_.Update(0);
    expectRebuilt({root, other, c}, "a row taken by a child of another parent");
    expectNear(transform(c).WorldPosition(), Vector3(0, 2, 5));

    world_.ReparentEntity(c, root);
    world_.ProcessQueues();
    world_.Update(0);
    expectRebuilt({root, other, c}, "moved under a cached parent");
    expectNear(transform(c).WorldPosition(), Vector3(0, 2, 5));
    transform(root).Position(Vector3(20, 0, 0));
    world_.Update(0);
    expectNear(transform(c).WorldPosition(), Vector3(10, 2, 5));

    world_.UnparentEntity(c);
    world_.ProcessQueues();
    transform(root).Position(Vector3(30, 0, 0));
    world_.Update(0);
    expectRebuilt({root, other, c}, "unparented");
    expectNear(transform(c).WorldPosition(), Vector3(10, 2, 5));
}

}  // namespace
}  // namespace Talvek
