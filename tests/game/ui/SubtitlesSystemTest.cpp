#include <gtest/gtest.h>

#include <string>

#include "engine/graphics/ui/BitmapTextSystem.h"
#include "game/ui/SubtitlesSystem.h"
#include "tests/game/ui/UIFixture.h"
#include "tests/game/ui/UINatives.h"

namespace Quillmoor {
namespace {

using Testing::CallNative;
using Testing::Record;

class SubtitlesSystemTest : public Testing::UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        picture("UISubtitlesOverlay", {0, -0.8f, 0.5f}, {2, 0.2f}, {}, {0, 0, 0}, 1);
        line_ = make("Subtitles", {transformAt({0, 0, 0}), Record(Talvek::ComponentTypeId::BitmapText),
                                   Record(SubtitlesSystem::Id)});
        run(0.5f);   // a new line of subtitles starts with a fade-out to clear
    }
    SQInteger show(Testing::NativeMachine& vm, const std::string& text, float duration) {
        return CallNative(vm, "SubtitlesShow", [&](HSQUIRRELVM v) {
            sq_pushinteger(v, line_.Handle());
            sq_pushstring(v, text.c_str(), -1);
            sq_pushfloat(v, duration);
        });
    }
    Talvek::BitmapTextHandle text() { return handleOf<Talvek::BitmapTextHandle>(line_); }
    float opacity() { return text().Opacity(); }
    float backdrop() { return spriteOf("UISubtitlesOverlay").Opacity(); }

    Talvek::EntityHandle line_;
};

TEST_F(SubtitlesSystemTest, ALineFadesInHoldsAndIsGoneAtItsTime) {
    EXPECT_FLOAT_EQ(opacity(), 0.0f);
    EXPECT_FLOAT_EQ(backdrop(), 0.0f);
    Testing::NativeMachine vm(world_.get());
    EXPECT_EQ(show(vm, "The gate is open.", 3.0f), 0);
    run(0.25f);
    EXPECT_EQ(text().Text().Str(), "The gate is open.");
    EXPECT_NEAR(opacity(), 0.5f, 0.05f);
    run(0.25f);
    EXPECT_FLOAT_EQ(opacity(), 1.0f);
    EXPECT_FLOAT_EQ(backdrop(), 1.0f);
    run(2.0f - 2 * DT);
    EXPECT_FLOAT_EQ(opacity(), 1.0f);
    run(0.25f + 2 * DT);
    EXPECT_NEAR(opacity(), 0.5f, 0.05f);
    run(0.25f + DT);
    EXPECT_FLOAT_EQ(opacity(), 0.0f);
    EXPECT_FLOAT_EQ(backdrop(), 0.0f);
}

// A second line fades the first out from where it is, then comes in; a clear with nothing
// showing changes nothing; a line is cut at 255 characters.
TEST_F(SubtitlesSystemTest, ANewLineWaitsForTheOldOneToFadeOut) {
    Testing::NativeMachine vm(world_.get());
    show(vm, "First", 5.0f);
    run(1.0f);
    show(vm, std::string(300, 'x'), 0.0f);
    run(0.25f);
    EXPECT_NEAR(opacity(), 0.5f, 0.05f);
    EXPECT_EQ(text().Text().Str(), "First");
    run(0.25f + DT);
    EXPECT_EQ(text().Text().Str(), std::string(255, 'x'));
    run(5.0f);
    EXPECT_FLOAT_EQ(opacity(), 1.0f);   // no display time: it stays
    EXPECT_EQ(CallNative(vm, "SubtitlesClear", [&](HSQUIRRELVM v) { sq_pushinteger(v, line_.Handle()); }), 0);
    run(0.5f + DT);
    EXPECT_FLOAT_EQ(opacity(), 0.0f);
    CallNative(vm, "SubtitlesClear", [&](HSQUIRRELVM v) { sq_pushinteger(v, line_.Handle()); });
    run(1.0f);
    EXPECT_FLOAT_EQ(opacity(), 0.0f);
}

TEST_F(SubtitlesSystemTest, NativesNeedTheirCountAndAnEntityWithSubtitles) {
    Testing::NativeMachine vm(world_.get());
    const Talvek::EntityHandle other = make("Other", {transformAt({0, 0, 0})});
    CallNative(vm, "SubtitlesShow", [&](HSQUIRRELVM v) {
        sq_pushinteger(v, line_.Handle());
        sq_pushstring(v, "two arguments", -1);
    });
    CallNative(vm, "SubtitlesShow", [&](HSQUIRRELVM v) {
        sq_pushinteger(v, other.Handle());
        sq_pushstring(v, "not subtitles", -1);
        sq_pushfloat(v, 2);
    });
    CallNative(vm, "SubtitlesShow", [&](HSQUIRRELVM v) {
        sq_pushinteger(v, 999);
        sq_pushstring(v, "no entity", -1);
        sq_pushfloat(v, 2);
    });
    run(1.0f);
    EXPECT_FLOAT_EQ(opacity(), 0.0f);
    EXPECT_TRUE(text().Text().Empty());
}

}  // namespace
}  // namespace Quillmoor
