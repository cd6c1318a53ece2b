#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/math/AABB.h"
#include "engine/foundation/threads/SyncPoint.h"
#include "engine/world/ComponentTypes.h"
#include "engine/world/CullStrategy.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/GameFactory.h"
#include "engine/world/World.h"
#include "tests/engine/world/ConceptFixture.h"

namespace Talvek {
namespace {

using Test::ConceptBlock;
using Test::ConceptDesc;

constexpr unsigned TYPE_COUNT = 32;
constexpr unsigned VALUED = 18;    // a system with one float attribute "Value"
constexpr unsigned PLAIN = 19;     // no attributes
constexpr unsigned LATE = 20;      // no attributes
constexpr unsigned UNKNOWN = 25;   // no create function

std::vector<std::string> hookLog;

// Logs every hook as "<hook> <type>:<entity>" and every update as "phase<n> <type>".
template <unsigned TypeId>
class RecordingSystem : public EntitySystem {
public:
    static constexpr unsigned Id = TypeId;
    static inline const float defaultValue_ = 0.25f;
    // Set by a test: an InitComponent hook that queues one more entity.
    static inline ConceptData* spawnOnInit = nullptr;

    static EntitySystem* Create() { return new RecordingSystem; }

    unsigned SystemId() const override { return Id; }
    bool Init() override {
        RegisterColumn<&defaultValue_>(value_);
        return PostInit();
    }
    bool PostInit() override {
        for (unsigned phase : {0u, 4u, 6u}) {
            RegisterUpdate(phase, DelegateEx<float, void>(this, phase == 0   ? &update_<0>
                                                               : phase == 4 ? &update_<4>
                                                                            : &update_<6>));
        }
        return true;
    }
    void AwakeComponent(unsigned* c) override { record_("awake", c); }
    void InitComponent(unsigned* c) override {
        record_("init", c);
        if (spawnOnInit != nullptr) {
            ConceptData* spawn = spawnOnInit;
            spawnOnInit = nullptr;
            World()->CreateEntity(spawn, EntityHandle::None);
        }
    }
    void DeinitComponent(unsigned* c) override { record_("deinit", c); }
    void ReparentComponent(unsigned* c) override { record_("reparent", c); }

    std::vector<float> value_;

private:
    void record_(const char* hook, unsigned* c) {
        hookLog.push_back(std::string(hook) + " " + std::to_string(Id) + ":" +
                          std::to_string(ComponentEntity(*c).Handle()));
    }
    template <unsigned Phase>
    static void update_(void* self, float) {
        auto* system = static_cast<RecordingSystem*>(self);
        hookLog.push_back("phase" + std::to_string(Phase) + " " + std::to_string(Id) + " sees " +
                          std::to_string(system->World()->VisibleEntities().size()));
    }
};

using ValuedSystem = RecordingSystem<VALUED>;
using PlainSystem = RecordingSystem<PLAIN>;
using LateSystem = RecordingSystem<LATE>;

const SystemRegistrar valuedRegistrar(VALUED, &ValuedSystem::Create);
const SystemRegistrar plainRegistrar(PLAIN, &PlainSystem::Create);
const SystemRegistrar lateRegistrar(LATE, &LateSystem::Create);
const bool valueRegistered =
    EntitySystem::RegisterAttribute<ValuedSystem, float, &ValuedSystem::value_, &ValuedSystem::defaultValue_>("Value");

std::vector<char> valueRecord(float value) {
    std::vector<char> bytes(sizeof(float));
    std::memcpy(bytes.data(), &value, sizeof(float));
    return bytes;
}

ConceptDesc entity(const std::string& name, std::vector<ConceptDesc> children = {}) {
    return ConceptDesc{name, "Thing", {{PLAIN, {}}}, std::move(children)};
}

class WorldTest : public ::testing::Test {
protected:
    void SetUp() override { hookLog.clear(); }
    void TearDown() override { world_.Deinit(); }

    EntityHandle make(const ConceptDesc& desc, unsigned parent = EntityHandle::None) {
        blocks_.push_back(std::make_unique<ConceptBlock>(desc));
        EntityHandle out;
        world_.CreateEntityImmediate(out, blocks_.back()->Root(), parent);
        return out;
    }
    ConceptData* block(const ConceptDesc& desc) {
        blocks_.push_back(std::make_unique<ConceptBlock>(desc));
        return blocks_.back()->Root();
    }
    void destroy(unsigned id) {
        EntityHandle handle(&world_, id);
        world_.DestroyEntity(handle);
    }
    std::vector<unsigned> live() {
        std::vector<unsigned> ids;
        for (auto it = world_.GetEntityIterator(); it.Valid(); ++it) {
            ids.push_back((*it).Handle());
        }
        return ids;
    }
    std::vector<std::string> logged(const std::string& prefix) const {
        std::vector<std::string> lines;
        std::copy_if(hookLog.begin(), hookLog.end(), std::back_inserter(lines),
                     [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
        return lines;
    }

    World world_{7, TYPE_COUNT};
    std::vector<std::unique_ptr<ConceptBlock>> blocks_;
};

TEST_F(WorldTest, IdsGrowFromZeroAndRemovedIdsAreReusedLastFreedFirst) {
    for (unsigned i = 0; i < 6; ++i) {
        EXPECT_EQ(make(entity("e" + std::to_string(i))).Handle(), i);
    }
    destroy(3);
    destroy(5);
    world_.ProcessQueues();
    EXPECT_EQ(live(), (std::vector<unsigned>{0, 1, 2, 4}));
    EXPECT_EQ(make(entity("a")).Handle(), 5u);
    EXPECT_EQ(make(entity("b")).Handle(), 3u);
    EXPECT_EQ(live(), (std::vector<unsigned>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(world_.EntityCount(), 6u);
}

TEST_F(WorldTest, QueuedRequestsTakeEffectOnlyAtTheHandshake) {
    EntityHandle keep = make(entity("Keep"));
    world_.CreateEntity(block(entity("Crate")), EntityHandle::None);
    world_.DestroyEntity(keep);
    EntityHandle found;
    world_.EntityByName(found, "Crate");
    EXPECT_FALSE(found.Exists());
    EXPECT_EQ(world_.EntityCount(), 1u);
    EXPECT_TRUE(world_.IsLive(keep.Handle()));

    world_.ProcessQueues();
    world_.EntityByName(found, "Crate");
    ASSERT_TRUE(found.Exists());
    EXPECT_TRUE(found.ComponentExists(PLAIN));
    EXPECT_FALSE(world_.IsLive(keep.Handle()));
    EXPECT_EQ(hookLog, (std::vector<std::string>{"awake 19:0", "init 19:0", "awake 19:1", "init 19:1",
                                                 "deinit 19:0"}));
}

TEST_F(WorldTest, ATreeTakesIdsDepthFirstAndIsAwakenedWholeBeforeItsInitPass) {
    ConceptDesc root{"Root", "Tree", {{PLAIN, {}}, {VALUED, valueRecord(4.0f)}},
                     {entity("A", {entity("A1")}), entity("B")}};
    EntityHandle handle = make(root);
    EXPECT_EQ(handle.Handle(), 0u);
    EXPECT_EQ(handle.Child(0).Name(), "A");
    EXPECT_EQ(handle.Child(0).Child(0).Handle(), 2u);
    EXPECT_EQ(handle.Child(1).Handle(), 3u);
    EXPECT_EQ(handle.Type(), "Tree");
    EXPECT_EQ(hookLog, (std::vector<std::string>{"awake 19:0", "awake 18:0", "awake 19:1", "awake 19:2",
                                                 "awake 19:3", "init 19:0", "init 18:0", "init 19:1",
                                                 "init 19:2", "init 19:3"}));
    auto* valued = static_cast<ValuedSystem*>(world_.SystemByType(VALUED));
    EXPECT_EQ(valued->value_[*handle.ComponentHandle(VALUED)], 4.0f);
}

TEST_F(WorldTest, RemovingAParentRemovesItsSubtreeDescendantsFirst) {
    EntityHandle root = make(entity("Root", {entity("A", {entity("A1")}), entity("B")}));
    hookLog.clear();
    world_.DestroyEntity(root);
    world_.ProcessQueues();
    EXPECT_EQ(hookLog, (std::vector<std::string>{"deinit 19:2", "deinit 19:1", "deinit 19:3", "deinit 19:0"}));
    EXPECT_TRUE(live().empty());
    EXPECT_FALSE(world_.SystemByType(PLAIN)->ActiveComponentIterator().Valid());
}

// Destroying twice in a frame, a descendant after its ancestor, or through a stale handle
// frees nothing twice; a removed id reports no components.
TEST_F(WorldTest, RepeatedAndStaleDestructionsAreHarmless) {
    EntityHandle root = make(entity("Root", {entity("Child")}));
    EntityHandle other = make(entity("Other"));
    world_.DestroyEntity(root);
    world_.DestroyEntity(root);
    destroy(1);
    world_.ProcessQueues();
    world_.DestroyEntity(root);   // stale: id 0 is free now
    world_.ProcessQueues();

    EXPECT_FALSE(root.ComponentExists(PLAIN));
    EXPECT_EQ(root.ComponentHandle(PLAIN), nullptr);
    EXPECT_EQ(live(), (std::vector<unsigned>{other.Handle()}));
    std::vector<unsigned> reused{make(entity("x")).Handle(), make(entity("y")).Handle(), make(entity("z")).Handle()};
    EXPECT_EQ(reused, (std::vector<unsigned>{0, 1, 3}));
}

TEST_F(WorldTest, TheNameFindsTheLiveEntityEnteredLast) {
    EntityHandle first = make(entity("Door"));
    EntityHandle second = make(entity("Door"));
    EntityHandle found;
    world_.EntityByName(found, "Door");
    EXPECT_EQ(found, second);

    world_.DestroyEntity(first);   // the entry names the second: it stays
    world_.ProcessQueues();
    found = EntityHandle();
    world_.EntityByName(found, "Door");
    EXPECT_EQ(found, second);

    second.Name("Gate");   // renaming leaves the table as it was
    EXPECT_EQ(second.Name(), "Gate");
    found = EntityHandle();
    world_.EntityByName(found, "Door");
    EXPECT_EQ(found, second);
    world_.EntityByName(found = EntityHandle(), "door");
    EXPECT_FALSE(found.Exists());

    world_.DestroyEntity(second);
    world_.ProcessQueues();
    world_.EntityByName(found = EntityHandle(), "Door");
    EXPECT_FALSE(found.Exists());
}

TEST_F(WorldTest, ReparentingMovesOnlyTheEntityAndRefusesCyclesAndRemovedEntities) {
    EntityHandle a = make(entity("A", {entity("A1", {entity("A11")}), entity("A2")}));
    EntityHandle a1 = a.Child(0);
    EntityHandle a11 = a1.Child(0);
    EntityHandle b = make(entity("B"));
    hookLog.clear();

    world_.ReparentEntity(a1, a);    // same parent: moves to the end
    world_.ReparentEntity(a, a11);   // would make A its own ancestor: ignored
    world_.ProcessQueues();
    EXPECT_EQ(a.Children(), (std::vector<uint32_t>{a.Child(0).Handle(), a1.Handle()}));
    EXPECT_EQ(a.Parent().Handle(), EntityHandle::None);
    EXPECT_EQ(hookLog, (std::vector<std::string>{"reparent 19:1"}));

    world_.UnparentEntity(a1);
    world_.ProcessQueues();
    EXPECT_EQ(a1.Parent().Handle(), EntityHandle::None);
    EXPECT_EQ(a1.Children(), (std::vector<uint32_t>{a11.Handle()}));

    world_.DestroyEntity(b);
    world_.ReparentEntity(a1, b);   // the parent is gone when the request runs
    world_.ProcessQueues();
    EXPECT_EQ(a1.Parent().Handle(), EntityHandle::None);
}

TEST_F(WorldTest, EveryLiveEntityIsVisibleWithoutACullStrategyAndPhaseFourNeverRuns) {
    make(entity("A"));
    make(ConceptDesc{"B", "Thing", {{VALUED, valueRecord(1)}}, {}});
    make(entity("C"));
    destroy(1);
    world_.ProcessQueues();
    hookLog.clear();

    world_.Update(0.016f);
    EXPECT_EQ(world_.VisibleEntities(), (std::vector<uint32_t>{0, 2}));
    // Phase 0 runs before the visible list is rebuilt, phase 6 after it.
    EXPECT_EQ(hookLog, (std::vector<std::string>{"phase0 18 sees 0", "phase0 19 sees 0", "phase6 18 sees 2",
                                                 "phase6 19 sees 2"}));
    EXPECT_FALSE(world_.GetVisibleComponentIterator(VALUED).Valid());
    auto it = world_.GetVisibleComponentIterator(PLAIN);
    ASSERT_TRUE(it.Valid());
    EXPECT_EQ(it.Entity().Handle(), 0u);
    EXPECT_EQ(*it, EntityHandle(&world_, 0).ComponentHandle(PLAIN));
    EXPECT_EQ((++it).Entity().Handle(), 2u);
    EXPECT_FALSE((++it).Valid());
}

class OneEntityCull : public CullStrategy {
public:
    using CullStrategy::CullStrategy;
    void Cull() override { World()->AddVisibleEntity(1); }
};

TEST_F(WorldTest, AnInstalledCullStrategyDecidesTheVisibleListAndIsDeletedWithTheWorld) {
    make(entity("A"));
    make(entity("B"));
    world_.cullStrategy_ = new OneEntityCull(&world_);
    world_.Update(0.0f);
    EXPECT_EQ(world_.VisibleEntities(), (std::vector<uint32_t>{1}));
}

TEST_F(WorldTest, SystemsInitialiseAndUpdateInIdOrderWhateverTheComponentOrder) {
    make(ConceptDesc{"A", "Thing", {{LATE, {}}, {PLAIN, {}}}, {}});
    make(ConceptDesc{"B", "Thing", {{VALUED, valueRecord(0)}}, {}});   // a lower id, made later
    ASSERT_EQ(world_.Systems().size(), 3u);
    EXPECT_EQ(world_.Systems()[0]->SystemId(), PLAIN);
    EXPECT_EQ(world_.Systems()[1]->SystemId(), LATE);
    hookLog.clear();
    world_.Update(0.0f);
    EXPECT_EQ(logged("phase0"),
              (std::vector<std::string>{"phase0 18 sees 0", "phase0 19 sees 0", "phase0 20 sees 0"}));
}

TEST_F(WorldTest, AnEntityQueuedByAnInitHookIsCreatedInTheSamePassAfterItsTree) {
    world_.CreateEntity(block(ConceptDesc{"First", "Thing", {{VALUED, valueRecord(0)}}, {entity("Kid")}}),
                        EntityHandle::None);
    ValuedSystem::spawnOnInit = block(entity("Spawned"));
    world_.ProcessQueues();
    EXPECT_EQ(live(), (std::vector<unsigned>{0, 1, 2}));
    EXPECT_EQ(EntityHandle(&world_, 2).Name(), "Spawned");
    EXPECT_EQ(logged("init"), (std::vector<std::string>{"init 18:0", "init 19:1", "init 19:2"}));
}

TEST_F(WorldTest, UnknownTypesBadRecordsAndDeadParentsDoNotCorruptTheWorld) {
    EntityHandle e = make(ConceptDesc{"E", "Thing", {{UNKNOWN, {}}, {VALUED, {'x', 'y'}}, {PLAIN, {}}}, {}});
    EXPECT_FALSE(e.ComponentExists(UNKNOWN));
    ASSERT_TRUE(e.ComponentExists(VALUED));
    auto* valued = static_cast<ValuedSystem*>(world_.SystemByType(VALUED));
    EXPECT_EQ(valued->value_[*e.ComponentHandle(VALUED)], ValuedSystem::defaultValue_);   // wrong size: defaults
    EXPECT_TRUE(e.ComponentExists(PLAIN));

    world_.CreateEntity(block(entity("Orphan")), e.Handle());
    world_.DestroyEntity(e);
    world_.ProcessQueues();   // created under e, then removed with it
    world_.CreateEntity(block(entity("Late")), e.Handle());
    world_.ProcessQueues();   // e is gone: the request is dropped
    EXPECT_TRUE(live().empty());
}

TEST(WorldHandshakeTest, QueuesAreAppliedBySyncFunctionUntilDeinit) {
    auto syncPoint = std::make_unique<SyncPoint>();
    GameFactory factory;
    factory.RegisterThreadingSystems(syncPoint.get(), nullptr);
    const std::string userNames[] = {"Test", "Layla"};   // ids 18 and 19 (PLAIN)
    HashTable<std::string, unsigned> userIds(COMPONENT_TYPE_NAME_BUCKETS);
    userIds.Insert("Test", 18);
    userIds.Insert("Layla", PLAIN);
    GameFactory::RegisterUserSystems(2, userNames, userIds);
    World* world = nullptr;
    factory.CreateWorld(world);
    ASSERT_TRUE(world->InitThread());

    ConceptBlock crate(entity("Crate"));
    world->CreateEntity(crate.Root(), EntityHandle::None);
    EXPECT_EQ(world->EntityCount(), 0u);
    syncPoint->Synchronize();
    EntityHandle found;
    world->EntityByName(found, "Crate");
    EXPECT_TRUE(found.Exists());
    ASSERT_NE(world->SystemByType(PLAIN), nullptr);
    EXPECT_EQ(world->SystemByName("Layla"), world->SystemByType(PLAIN));   // id 19 by name
    EXPECT_EQ(world->SystemByName("Nothing"), nullptr);

    world->Deinit();
    world->CreateEntity(crate.Root(), EntityHandle::None);
    syncPoint->Synchronize();   // no longer registered
    EXPECT_EQ(world->EntityCount(), 1u);
    factory.DestroyWorld(world);
}

}  // namespace
}  // namespace Talvek
