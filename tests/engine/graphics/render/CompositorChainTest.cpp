#include "engine/graphics/render/CompositorChain.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/graphics/render/CompositorBase.h"
#include "engine/graphics/device/RenderTarget.h"
#include "tests/engine/graphics/device/GraphicsFixture.h"

namespace Talvek {
namespace {

RenderTarget* fakeTarget(uintptr_t n) { return reinterpret_cast<RenderTarget*>(n * 16); }

// A pass with a made-up output, so that linking is seen without a device. Counts its
// deletions and renders.
class FakePass : public CompositorBase {
public:
    FakePass(uintptr_t id, int* deleted = nullptr, std::vector<uintptr_t>* rendered = nullptr)
        : CompositorBase(nullptr), id_(id), deleted_(deleted), rendered_(rendered) {
        output_ = fakeTarget(id);
    }
    ~FakePass() override {
        output_ = nullptr;
        if (deleted_ != nullptr) {
            ++*deleted_;
        }
    }
    void Init() override {}
    void Deinit() override {}
    void Render() override {
        if (rendered_ != nullptr) {
            rendered_->push_back(id_);
        }
    }

private:
    uintptr_t id_;
    int* deleted_;
    std::vector<uintptr_t>* rendered_;
};

RenderTarget* inputOf(const CompositorBase* pass) { return pass->Input().SourceTarget(); }

class CompositorChainTest : public ::testing::Test {
protected:
    void SetUp() override { chain_.Input(input_); }
    void TearDown() override {
        for (CompositorBase* pass : chain_.Compositors()) {
            delete pass;
        }
    }
    FakePass* append(uintptr_t id, const std::string& name) {
        auto* pass = new FakePass(id);
        chain_.AddCompositor(pass, name, CompositorChain::Back);
        return pass;
    }

    RenderTarget* input_ = fakeTarget(99);
    int deleted_ = 0;   // outlives the passes the chain still holds at tear-down
    CompositorChain chain_{nullptr};
};

TEST_F(CompositorChainTest, EmptyChainOutputsItsInput) { EXPECT_EQ(chain_.Output(), input_); }

TEST_F(CompositorChainTest, AppendedAndFrontPassesLinkAndNameInOrder) {
    FakePass* a = append(1, "A");
    FakePass* b = append(2, "B");
    EXPECT_EQ(inputOf(a), input_);
    EXPECT_EQ(inputOf(b), a->Output());
    EXPECT_EQ(chain_.Output(), b->Output());
    EXPECT_EQ(a->Chain(), &chain_);

    auto* c = new FakePass(3);
    chain_.AddCompositor(c, "C", CompositorChain::Front);
    EXPECT_EQ(inputOf(c), input_);
    EXPECT_EQ(inputOf(a), c->Output());
    EXPECT_EQ(chain_.GetCompositor("C"), c);
    EXPECT_EQ(chain_.GetCompositor("A"), a);
    EXPECT_EQ(chain_.GetCompositor("B"), b);
    EXPECT_EQ(chain_.Compositors(), (std::vector<CompositorBase*>{c, a, b}));
    EXPECT_EQ(chain_.GetCompositor("D"), nullptr);

    // A new chain input reaches the first pass.
    chain_.Input(fakeTarget(50));
    EXPECT_EQ(inputOf(c), fakeTarget(50));
}

TEST_F(CompositorChainTest, UnnamedPassesAreNamedByPositionAndTakenNamesStay) {
    FakePass* first = append(1, "");
    FakePass* second = append(2, "");
    EXPECT_EQ(chain_.GetCompositor("0"), first);
    EXPECT_EQ(chain_.GetCompositor("1"), second);
    FakePass* third = append(3, "0");
    EXPECT_EQ(chain_.GetCompositor("0"), first);
    EXPECT_EQ(chain_.Compositors().back(), third);
}

TEST_F(CompositorChainTest, DisabledPassesAreSkippedSinglyAndInRuns) {
    FakePass* a = append(1, "A");
    FakePass* b = append(2, "B");
    FakePass* c = append(3, "C");
    FakePass* d = append(4, "D");

    chain_.DisableCompositor(b);
    EXPECT_EQ(inputOf(c), a->Output());
    chain_.DisableCompositor(c);
    EXPECT_EQ(inputOf(d), a->Output()) << "two adjacent disabled passes are both skipped";
    chain_.EnableCompositor(b);
    EXPECT_EQ(inputOf(d), b->Output());
    chain_.EnableCompositor(c);
    EXPECT_EQ(inputOf(d), c->Output());

    chain_.DisableCompositor(a);
    EXPECT_EQ(inputOf(b), input_);
    chain_.EnableCompositor(a);

    // The last pass disabled: the chain shows the pass before it.
    chain_.DisableCompositor(d);
    EXPECT_EQ(chain_.Output(), c->Output());
    EXPECT_FALSE(chain_.CompositorEnabled(d));

    FakePass stranger(9);
    chain_.DisableCompositor(&stranger);
    chain_.EnableCompositor(&stranger);
    chain_.RemoveCompositor(&stranger);
    EXPECT_EQ(chain_.Compositors().size(), 4u);
}

TEST_F(CompositorChainTest, RenderRunsEnabledPassesInOrder) {
    std::vector<uintptr_t> rendered;
    for (uintptr_t id = 1; id <= 3; ++id) {
        chain_.AddCompositor(new FakePass(id, nullptr, &rendered), "", CompositorChain::Back);
    }
    chain_.DisableCompositor(chain_.GetCompositor("1"));
    chain_.Render();
    EXPECT_EQ(rendered, (std::vector<uintptr_t>{1, 3}));
}

TEST_F(CompositorChainTest, RemovedPassIsHandedBackAndNamesShift) {
    FakePass* a = append(1, "A");
    FakePass* b = append(2, "B");
    FakePass* c = append(3, "C");
    chain_.RemoveCompositor(a);
    EXPECT_EQ(inputOf(b), input_);
    EXPECT_EQ(chain_.GetCompositor("A"), nullptr);
    EXPECT_EQ(chain_.GetCompositor("B"), b);
    EXPECT_EQ(chain_.GetCompositor("C"), c);
    EXPECT_EQ(chain_.Compositors(), (std::vector<CompositorBase*>{b, c}));
    delete a;   // not deleted by the chain
}

TEST_F(CompositorChainTest, SlotIsFilledBetweenItsNeighbours) {
    FakePass* a = append(1, "A");
    chain_.AddCompositorSlot("Slot", CompositorChain::Back);
    FakePass* c = append(3, "C");
    // The empty slot has no output: C reads A until the slot is filled.
    EXPECT_EQ(inputOf(c), a->Output());
    EXPECT_EQ(chain_.GetCompositor("C"), c);

    auto* filled = new FakePass(2, &deleted_);
    EXPECT_TRUE(chain_.SetCompositor("Slot", filled));
    EXPECT_EQ(chain_.GetCompositor("Slot"), filled);
    EXPECT_EQ(inputOf(filled), a->Output());
    EXPECT_EQ(inputOf(c), filled->Output());
    EXPECT_EQ(filled->Chain(), &chain_);

    auto* replacement = new FakePass(4, &deleted_);
    EXPECT_TRUE(chain_.SetCompositor("Slot", replacement));
    EXPECT_EQ(deleted_, 1) << "the replaced pass is deleted";
    EXPECT_FALSE(chain_.SetCompositor("Missing", replacement));
    EXPECT_EQ(chain_.Compositors().size(), 3u);
}

TEST(CompositorTableTest, LaterRegistrationReplacesEarlierAndUnknownNamesMakeNothing) {
    auto& table = CompositorChain::CompositorTable();
    table["TestPass"] = [](GraphicsSystem*) -> CompositorBase* { return new FakePass(1); };
    table["TestPass"] = [](GraphicsSystem*) -> CompositorBase* { return new FakePass(2); };
    CompositorChain chain(nullptr);
    CompositorBase* made = chain.Create("TestPass");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Output(), fakeTarget(2));
    delete made;
    EXPECT_EQ(chain.Create("NoSuchPass"), nullptr);
    table.erase("TestPass");
}

class CompositorQuadTest : public ::Talvek::Test::GraphicsFixture {};

TEST_F(CompositorQuadTest, QuadLivesFromFirstInitToLastDeinit) {
    int deleted = 0;
    CompositorChain chains[3] = {CompositorChain(&graphics_), CompositorChain(&graphics_),
                                 CompositorChain(&graphics_)};
    for (auto& chain : chains) {
        EXPECT_TRUE(chain.Init());
    }
    EXPECT_EQ(CompositorChain::Count(&graphics_), 3u);
    EXPECT_NE(CompositorChain::FullscreenQuad(&graphics_), nullptr);
    chains[0].AddCompositor(new FakePass(1, &deleted), "A", CompositorChain::Back);
    chains[0].Deinit();
    chains[0].Deinit();   // a second Deinit gives back no second share
    chains[1].Deinit();
    EXPECT_EQ(deleted, 1);
    EXPECT_TRUE(chains[0].Compositors().empty());
    EXPECT_NE(CompositorChain::FullscreenQuad(&graphics_), nullptr);
    chains[2].Deinit();
    EXPECT_EQ(CompositorChain::Count(&graphics_), 0u);
    EXPECT_EQ(CompositorChain::FullscreenQuad(&graphics_), nullptr);
}

// Each graphics system is a GL context of its own: its chains draw through a quad made in it,
// whatever other systems' chains live, and its last chain frees it alone.
TEST_F(CompositorQuadTest, EachGraphicsSystemHasAQuadOfItsOwnFreedByItsLastChain) {
    ::Talvek::Test::HiddenWindow otherWindow(Width, Height, "second graphics test");
    ASSERT_TRUE(otherWindow.Open()) << otherWindow.Error();
    void* otherHandle = createWindowHandle_(otherWindow.Native());
    GraphicsSystem other;
    other.Preinit(Vector2(Width, Height), false, false);
    ASSERT_TRUE(other.Startup(otherHandle));

    CompositorChain first(&graphics_);
    CompositorChain second(&other);
    CompositorChain secondAgain(&other);
    EXPECT_TRUE(first.Init());
    EXPECT_TRUE(second.Init());
    EXPECT_TRUE(secondAgain.Init());
    EXPECT_EQ(CompositorChain::Count(&graphics_), 1u);
    EXPECT_EQ(CompositorChain::Count(&other), 2u);
    ASSERT_NE(CompositorChain::FullscreenQuad(&graphics_), nullptr);
    ASSERT_NE(CompositorChain::FullscreenQuad(&other), nullptr);
    EXPECT_NE(CompositorChain::FullscreenQuad(&graphics_), CompositorChain::FullscreenQuad(&other));

    first.Deinit();
    EXPECT_EQ(CompositorChain::FullscreenQuad(&graphics_), nullptr);
    EXPECT_NE(CompositorChain::FullscreenQuad(&other), nullptr);
    second.Deinit();
    EXPECT_NE(CompositorChain::FullscreenQuad(&other), nullptr);
    secondAgain.Deinit();
    EXPECT_EQ(CompositorChain::Count(&other), 0u);
    EXPECT_EQ(CompositorChain::FullscreenQuad(&other), nullptr);

    other.Shutdown();
    destroyWindowHandle_(otherHandle);
}

TEST_F(CompositorQuadTest, BasePassMakesAScreenSizedFloatOutput) {
    CompositorBase pass(&graphics_);
    pass.Init();
    ASSERT_NE(pass.Output(), nullptr);
    EXPECT_EQ(pass.Output()->Format(), 10u);
    EXPECT_TRUE(pass.Output()->FollowsScreen());
    EXPECT_TRUE(pass.Output()->HasOwnDepth());
    EXPECT_EQ(pass.Output()->Size().x, float(Width));
    pass.Deinit();
    EXPECT_EQ(pass.Output(), nullptr);
}

// The benchmarks' pass clock: each enabled pass once, with its own time, and only while set.
std::vector<std::pair<const CompositorBase*, double>> clocked;
void clockPass(const CompositorBase* pass, double seconds) { clocked.emplace_back(pass, seconds); }

TEST_F(CompositorQuadTest, PassClockTimesEachRenderedPassOnceAndOnlyWhileSet) {
    std::vector<uintptr_t> rendered;
    CompositorChain chain(&graphics_);
    ASSERT_TRUE(chain.Init());
    for (uintptr_t id = 1; id <= 3; ++id) {
        chain.AddCompositor(new FakePass(id, nullptr, &rendered), "", CompositorChain::Back);
    }
    chain.DisableCompositor(chain.GetCompositor("1"));
    clocked.clear();
    CompositorChain::TimePasses(&clockPass);
    chain.Render();
    CompositorChain::TimePasses(nullptr);
    chain.Render();
    ASSERT_EQ(clocked.size(), 2u);
    EXPECT_EQ(clocked[0].first, chain.GetCompositor("0"));
    EXPECT_EQ(clocked[1].first, chain.GetCompositor("2"));
    for (const auto& [pass, seconds] : clocked) {
        EXPECT_GE(seconds, 0.0);
    }
    EXPECT_EQ(rendered, (std::vector<uintptr_t>{1, 3, 1, 3}));
    chain.Deinit();
}

}  // namespace
}  // namespace Talvek
