#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "engine/world/EntitySystem.h"

namespace Talvek {
namespace {

class CounterSystem : public EntitySystem {
public:
    static constexpr unsigned Id = 242;
    static inline const float defaultValue_ = 0.5f;
    static inline const bool defaultFlag_ = true;

    unsigned SystemId() const override { return Id; }
    bool Init() override {
        RegisterColumn<&defaultValue_>(value_);
        RegisterColumn<&defaultFlag_>(flag_);
        RegisterColumn<nullptr>(list_);
        return PostInit();
    }

    std::vector<float> value_;
    std::vector<bool> flag_;
    std::vector<std::vector<int>> list_;
};

// A cell that holds a token, so that the test can see when a cell is destroyed.
struct TokenCell {
    std::shared_ptr<int> token;
    int value = 0;
};

class CellSystem : public EntitySystem {
public:
    static constexpr unsigned Id = 243;

    unsigned SystemId() const override { return Id; }
    bool Init() override {
        RegisterColumn(cells_);
        return PostInit();
    }

    CellColumn<TokenCell> cells_;
};

class EntitySystemTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(system_.Init()); }
    void TearDown() override { system_.Deinit(); }

    std::vector<unsigned> active() const {
        std::vector<unsigned> indices;
        for (auto it = system_.ActiveComponentIterator(); it.Valid(); ++it) {
            indices.push_back(*it);
        }
        return indices;
    }

    CounterSystem system_;
};

TEST_F(EntitySystemTest, FreedIndicesAreReusedSmallestFirstWithTheSameHandles) {
    unsigned* a = system_.CreateComponent(10);
    unsigned* b = system_.CreateComponent(11);
    unsigned* c = system_.CreateComponent(12);
    EXPECT_EQ((std::vector<unsigned>{*a, *b, *c}), (std::vector<unsigned>{0, 1, 2}));

    system_.DestroyComponent(b);
    system_.DestroyComponent(a);
    EXPECT_EQ(system_.ComponentCount(), 3u);
    EXPECT_EQ(active(), (std::vector<unsigned>{2}));

    EXPECT_EQ(system_.CreateComponent(20), a);   // index 0, its old cell
    EXPECT_EQ(system_.CreateComponent(21), b);   // then index 1
    EXPECT_EQ(active(), (std::vector<unsigned>{0, 1, 2}));
    EXPECT_EQ(system_.ComponentEntity(1).Handle(), 21u);
    EXPECT_EQ(system_.ComponentCount(), 3u);
}

TEST_F(EntitySystemTest, AReusedRowStartsFromEveryColumnDefault) {
    unsigned* a = system_.CreateComponent(1);
    system_.CreateComponent(2);
    system_.value_[*a] = 9.0f;
    system_.flag_[*a] = false;
    system_.list_[*a] = {1, 2, 3};
    system_.DestroyComponent(a);

    unsigned* reused = system_.CreateComponent(3);
    ASSERT_EQ(reused, a);
    EXPECT_EQ(system_.value_[*reused], 0.5f);
    EXPECT_TRUE(system_.flag_[*reused]);
    EXPECT_TRUE(system_.list_[*reused].empty());
    EXPECT_EQ(system_.value_.size(), 2u);
}

TEST_F(EntitySystemTest, AnIteratorOnADestroyedComponentStillStepsOn) {
    std::vector<unsigned*> handles;
    for (unsigned e = 0; e < 4; ++e) {
        handles.push_back(system_.CreateComponent(e));
    }
    std::vector<unsigned> visited;
    for (auto it = system_.ActiveComponentIterator(); it.Valid(); ++it) {
        visited.push_back(*it);
        if (*it == 1) {
            system_.DestroyComponent(handles[1]);
            system_.DestroyComponent(handles[2]);   // the next one goes too
        }
    }
    EXPECT_EQ(visited, (std::vector<unsigned>{0, 1, 3}));
}

TEST_F(EntitySystemTest, ActiveRunsCoverExactlyTheActiveIndicesInOrder) {
    std::vector<unsigned*> handles;
    for (unsigned e = 0; e < 6; ++e) {
        handles.push_back(system_.CreateComponent(e));
    }
    system_.DestroyComponent(handles[1]);
    system_.DestroyComponent(handles[4]);
    system_.DestroyComponent(handles[5]);
    std::vector<std::pair<unsigned, unsigned>> runs;
    system_.ForEachActiveRun([&](unsigned begin, unsigned end) { runs.emplace_back(begin, end); });
    EXPECT_EQ(runs, (std::vector<std::pair<unsigned, unsigned>>{{0, 1}, {2, 4}}));
}

TEST_F(EntitySystemTest, DestroyingTwiceOrThroughAForeignHandleFreesNothingTwice) {
    unsigned* a = system_.CreateComponent(1);
    system_.CreateComponent(2);
    system_.DestroyComponent(a);
    system_.DestroyComponent(a);
    unsigned foreign = 1;
    system_.DestroyComponent(&foreign);
    system_.DestroyComponent(nullptr);

    EXPECT_EQ(system_.CreateComponent(3), a);
    EXPECT_EQ(*system_.CreateComponent(4), 2u);   // index 0 was not handed out twice
    EXPECT_EQ(active(), (std::vector<unsigned>{0, 1, 2}));
}

TEST_F(EntitySystemTest, DeinitLeavesNoComponentsNoRowsAndNoRegisteredColumns) {
    system_.CreateComponent(1);
    system_.CreateComponent(2);
    system_.Deinit();
    EXPECT_EQ(system_.ComponentCount(), 0u);
    EXPECT_TRUE(system_.value_.empty());
    EXPECT_TRUE(system_.flag_.empty());
    EXPECT_FALSE(system_.ActiveComponentIterator().Valid());

    system_.CreateComponent(3);   // no column is registered any more
    EXPECT_TRUE(system_.value_.empty());
    system_.Deinit();
    ASSERT_TRUE(system_.Init());
}

TEST_F(EntitySystemTest, ResizeSystemMakesCellsAndDefaultRowsForALoader) {
    system_.ResizeSystem(3);
    EXPECT_EQ(system_.ComponentCount(), 3u);
    EXPECT_EQ(*system_.ComponentHandle(2), 2u);
    EXPECT_EQ(system_.value_, (std::vector<float>{0.5f, 0.5f, 0.5f}));
    system_.ListEnds(EntitySystem::ListEnd, EntitySystem::ListEnd);
    EXPECT_FALSE(system_.ActiveComponentIterator().Valid());

    // Over many blocks of cells, shrunk and grown again: every cell holds its own index, and
    // the cells of the indices kept stay where they were.
    system_.ResizeSystem(300);
    unsigned* kept = system_.ComponentHandle(2);
    system_.ResizeSystem(70);
    system_.ResizeSystem(200);
    EXPECT_EQ(system_.ComponentHandle(2), kept);
    for (unsigned i = 0; i < 200; ++i) {
        ASSERT_EQ(*system_.ComponentHandle(i), i);
    }
}

TEST_F(EntitySystemTest, HandlesOfManyComponentsHoldTheirIndicesAndDestroyTheirOwn) {
    std::vector<unsigned*> handles;
    for (unsigned e = 0; e < 150; ++e) {
        handles.push_back(system_.CreateComponent(e));
    }
    for (unsigned i = 0; i < 150; ++i) {
        ASSERT_EQ(*handles[i], i);
    }
    system_.DestroyComponent(handles[130]);
    EXPECT_FALSE(system_.IsActive(130));
    EXPECT_TRUE(system_.IsActive(129));
    EXPECT_EQ(system_.CreateComponent(7), handles[130]);
}

TEST(EntitySystemCellTest, CellsKeepTheirAddressesAndGoWithTheirComponents) {
    CellSystem system;
    ASSERT_TRUE(system.Init());
    unsigned* first = system.CreateComponent(1);
    unsigned* second = system.CreateComponent(2);
    TokenCell* cell = &system.cells_[*first];
    auto token = std::make_shared<int>(7);
    cell->token = token;
    cell->value = 5;
    system.cells_[*second].value = 6;

    // Growth across many blocks moves no cell.
    for (unsigned e = 3; e < 3 + 5 * CellColumn<TokenCell>::BlockRows; ++e) {
        system.CreateComponent(e);
    }
    EXPECT_EQ(&system.cells_[*first], cell);
    EXPECT_EQ(cell->value, 5);
    EXPECT_EQ(system.cells_[*second].value, 6);

    // Destroying the component destroys its cell (the token is let go) ...
    system.DestroyComponent(first);
    EXPECT_EQ(token.use_count(), 1);
    // ... and the row, reused, starts from a fresh cell at the same address.
    cell->value = 9;
    ASSERT_EQ(system.CreateComponent(99), first);
    EXPECT_EQ(&system.cells_[*first], cell);
    EXPECT_EQ(cell->value, 0);
    EXPECT_EQ(cell->token, nullptr);
    EXPECT_EQ(system.cells_[*second].value, 6);

    // Deinit destroys every cell still held.
    system.cells_[*second].token = token;
    system.Deinit();
    EXPECT_EQ(token.use_count(), 1);
    EXPECT_TRUE(system.cells_.empty());
}

}  // namespace
}  // namespace Talvek
