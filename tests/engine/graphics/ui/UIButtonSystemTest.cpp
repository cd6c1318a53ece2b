#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/os/InputManager.h"
#include "engine/foundation/os/Mouse.h"
#include "engine/graphics/ui/UIButtonSystem.h"
#include "engine/graphics/ui/UIResizeSystem.h"
#include "engine/world/TransformSystem.h"
#include "tests/engine/graphics/ui/UIWorldFixture.h"

namespace Talvek {
namespace {

// A mouse whose left button and normalised position the test sets frame by frame.
class InjectedMouse : public MouseBase {
public:
    void Frame(bool down, const Vector2& position) {
        previous_ = current_;
        current_[1] = down ? 1 : 0;
        position_ = position;
    }
    bool Triggered(unsigned b) const override { return b < ButtonCount && current_[b] && !previous_[b]; }
    bool Released(unsigned b) const override { return b < ButtonCount && !current_[b] && previous_[b]; }
    bool Pressed(unsigned b) const override { return b < ButtonCount && current_[b] && previous_[b]; }
    bool Depressed(unsigned b) const override { return b < ButtonCount && !current_[b] && !previous_[b]; }
    int MouseWheel() const override { return 0; }
    bool MouseMove() const override { return false; }
    void MouseScreenPosition(const Vector2&) override {}
    Vector2 MouseScreenPosition() const override { return {}; }
    void MouseClientPosition(const Vector2&) override {}
    Vector2 MouseClientPosition() const override { return {}; }
    void MouseNormalizedPosition(const Vector2& position) override { position_ = position; }
    Vector2 MouseNormalizedPosition() const override { return position_; }

private:
    Vector2 position_;
};

class UIButtonSystemTest : public Test::UIWorldFixture {
protected:
    void SetUp() override {
        UIWorldFixture::SetUp();
        InputManager::Instance().OnCreateInstance(&mouse_);
    }
    void TearDown() override {
        InputManager::Instance().OnDestroyInstance(&mouse_);
        UIWorldFixture::TearDown();
    }

    // A button at the centre of the screen, size (0.1, 0.1), recording its events.
    UIButtonHandle button() {
        EntityHandle entity = Make("Button", {TransformSystem::Id, UIResizeSystem::Id, UIButtonSystem::Id});
        Get<UIResizeSystem, UIResizeHandle>(entity).Size(Vector2(0.1f, 0.1f));
        UIButtonHandle handle = Get<UIButtonSystem, UIButtonHandle>(entity);
        using D = UIButtonHandle::ButtonDelegate;
        handle.RegisterOnRollOverDelegate(D::FromMethod<UIButtonSystemTest, &UIButtonSystemTest::rollOver_>(this));
        handle.RegisterOnHoverDelegate(D::FromMethod<UIButtonSystemTest, &UIButtonSystemTest::hover_>(this));
        handle.RegisterOnTriggerDelegate(D::FromMethod<UIButtonSystemTest, &UIButtonSystemTest::trigger_>(this));
        handle.RegisterOnPressDelegate(D::FromMethod<UIButtonSystemTest, &UIButtonSystemTest::press_>(this));
        handle.RegisterOnReleaseDelegate(D::FromMethod<UIButtonSystemTest, &UIButtonSystemTest::release_>(this));
        handle.RegisterOnRollOutDelegate(D::FromMethod<UIButtonSystemTest, &UIButtonSystemTest::rollOut_>(this));
        return handle;
    }

    // One frame with the mouse as given; the events it called, in order.
    std::string frame(bool down, const Vector2& position) {
        mouse_.Frame(down, position);
        events_.clear();
        world_.Update(0.02f);
        return events_;
    }

    void record_(const char* name, DelegateParameter& parameter) {
        const auto& p = static_cast<UIButtonParameter&>(parameter);
        EXPECT_FLOAT_EQ(p.dt, 0.02f);
        lastComponent_ = p.component;
        events_ += events_.empty() ? name : std::string(" ") + name;
    }
    void rollOver_(DelegateParameter& p) { record_("RollOver", p); }
    void hover_(DelegateParameter& p) { record_("Hover", p); }
    void trigger_(DelegateParameter& p) { record_("Trigger", p); }
    void press_(DelegateParameter& p) { record_("Press", p); }
    void release_(DelegateParameter& p) { record_("Release", p); }
    void rollOut_(DelegateParameter& p) { record_("RollOut", p); }

    InjectedMouse mouse_;
    std::string events_;
    unsigned lastComponent_ = 999;
};

void expectBox(const UIAABB& box, float hx, float hy) {
    EXPECT_FLOAT_EQ(box.minX, -hx);
    EXPECT_FLOAT_EQ(box.maxX, hx);
    EXPECT_FLOAT_EQ(box.minY, -hy);
    EXPECT_FLOAT_EQ(box.maxY, hy);
}

TEST_F(UIButtonSystemTest, TheBoxShrinksTheLongerSideByTheScreenRatio) {
    UIButtonHandle b = button();
    frame(false, {1, 1});
    expectBox(b.UIaabb(), 0.05625f, 0.1f);
    Screen(720, 1280);
    frame(false, {1, 1});
    expectBox(b.UIaabb(), 0.1f, 0.05625f);
}

TEST_F(UIButtonSystemTest, EventSequencesFollowThePointerAndTheLeftButton) {
    const Vector2 in(0, 0), out(0.5f, 0.5f);
    struct Step {
        bool down;
        Vector2 at;
        const char* events;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"press, drag out, release outside",
         {{false, in, "RollOver"},
          {true, in, "Trigger Hover"},
          {true, in, "Hover Press"},
          {true, out, "Press"},
          {false, out, ""},
          {false, out, "RollOut"},
          {false, out, ""}}},
        {"press outside and drag in",
         {{true, out, ""}, {true, in, "RollOver"}, {true, in, "Hover"}, {false, in, "Release Hover"}}},
        {"arrive and click in one frame, release inside",
         {{false, out, ""}, {true, in, "Trigger RollOver"}, {false, in, "Release Hover"}, {false, out, "RollOut"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UIButtonHandle b = button();
        for (size_t s = 0; s < c.steps.size(); ++s) {
            EXPECT_EQ(frame(c.steps[s].down, c.steps[s].at), c.steps[s].events) << "frame " << s;
        }
        EXPECT_EQ(lastComponent_, *b.Component());
        b.Enabled(false);
        frame(false, out);
    }
}

TEST_F(UIButtonSystemTest, APointerOnTheEdgeIsOverTheButton) {
    UIButtonHandle b = button();
    frame(false, {1, 1});
    const UIAABB box = b.UIaabb();
    EXPECT_EQ(frame(false, {box.maxX, box.minY}), "RollOver");
    EXPECT_EQ(frame(false, {box.minX, box.maxY}), "Hover");
}

TEST_F(UIButtonSystemTest, DisabledButtonsKeepTheirBoxAndCallNothing) {
    UIButtonHandle b = button();
    EXPECT_EQ(frame(false, {0, 0}), "RollOver");
    b.EnableAll(false);
    Screen(720, 1280);
    EXPECT_EQ(frame(true, {0, 0}), "");
    expectBox(b.UIaabb(), 0.05625f, 0.1f);   // not updated while everything is off
    b.EnableAll(true);

    b.Enabled(false);   // clears hover without a roll-out
    EXPECT_EQ(b.UIaabb().hover, 0);
    EXPECT_EQ(frame(false, {0, 0}), "");
    expectBox(b.UIaabb(), 0.05625f, 0.1f);
    b.Enabled(true);
    EXPECT_EQ(frame(false, {0, 0}), "RollOver");
    expectBox(b.UIaabb(), 0.1f, 0.05625f);
}

TEST_F(UIButtonSystemTest, AButtonWithoutAUIResizeComponentIsIgnored) {
    EntityHandle bare = Make("Bare", {TransformSystem::Id, UIButtonSystem::Id});
    UIButtonHandle b = Get<UIButtonSystem, UIButtonHandle>(bare);
    EXPECT_FALSE(b.UIResize().Exists());
    EXPECT_EQ(frame(true, {0, 0}), "");
}

}  // namespace
}  // namespace Talvek
