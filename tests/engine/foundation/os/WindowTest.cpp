#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/foundation/os/OS.h"
#include "engine/foundation/os/Window.h"
#include "engine/foundation/os/WindowHandle.h"
#include "engine/foundation/os/WindowMessage.h"
#include "tests/support/DesktopView.h"
#include "tests/support/TestWindow.h"

namespace Talvek {
namespace {

constexpr uint32_t wheelMessage = 0x020A;
constexpr uint32_t closeMessage = 0x0010;

class WindowTest : public ::testing::Test {
protected:
    ::Talvek::Test::TestWindow test_;
    Window& window_ = test_.window();
};

// Records the messages it sees; stops the ones it is told to.
struct Recorder {
    std::vector<uint32_t> messages;
    std::vector<uint32_t> wParams;
    uint32_t stop = 0;

    void Listen(DelegateParameter& parameter) {
        auto& message = static_cast<WindowMessageParameter&>(parameter);
        EXPECT_FALSE(message.handled);
        messages.push_back(message.message);
        wParams.push_back(message.wParam);
        if (message.message == stop) {
            message.handled = true;
        }
    }
    WindowMessageListener Listener() {
        return WindowMessageListener::FromMethod<Recorder, &Recorder::Listen>(this);
    }
};

TEST_F(WindowTest, OpensWithGlSurfaceAndClientSizeAndRecordsPlacement) {
    auto* handle = static_cast<WindowHandle*>(window_.Handle());
    ASSERT_NE(handle->native, nullptr);
    EXPECT_TRUE(::Talvek::Test::HasGlSurface(handle));
    int width = 0, height = 0;
    ::Talvek::Test::ClientSize(handle, width, height);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
    EXPECT_EQ(handle->title, "Test window");
    EXPECT_EQ(handle->fullScreen, 0);
    EXPECT_FALSE(window_.Closed());
    EXPECT_TRUE(static_cast<bool>(window_));

    window_.Size(Vector2(640, 480));
    ::Talvek::Test::ClientSize(handle, width, height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    window_.Position(Vector2(30, 40));
    EXPECT_EQ(handle->x, 30);
    EXPECT_EQ(handle->y, 40);

    window_.Style(OSBase<OS>::FullScreen);
    EXPECT_EQ(handle->fullScreen, 1);
    EXPECT_TRUE(::Talvek::Test::IsFullScreen(handle));
    window_.Style(OSBase<OS>::Windowed);
    EXPECT_EQ(handle->fullScreen, 0);
    EXPECT_FALSE(::Talvek::Test::IsFullScreen(handle));
}

TEST_F(WindowTest, EachUpdateTakesOneEventAndReportsAnEmptyQueue) {
    for (int i = 0; i < 3; ++i) {
        ::Talvek::Test::PushOtherEvent();
    }
    EXPECT_FALSE(window_.Update());
    EXPECT_FALSE(window_.Update());
    EXPECT_FALSE(window_.Update());
    EXPECT_TRUE(window_.Update());
}

TEST_F(WindowTest, CloseRequestSetsClosedUnlessAListenerStopsIt) {
    Recorder recorder;
    recorder.stop = closeMessage;
    AddWindowMessageListener(recorder.Listener());
    test_.windowEvent(SDL_WINDOWEVENT_CLOSE);
    test_.pump();
    RemoveWindowMessageListener(recorder.Listener());
    EXPECT_FALSE(window_.Closed());

    test_.windowEvent(SDL_WINDOWEVENT_CLOSE);
    test_.pump();
    EXPECT_TRUE(window_.Closed());
    EXPECT_FALSE(static_cast<bool>(window_));
}

TEST_F(WindowTest, HandledMessageStopsLaterListenersForThatMessageOnly) {
    Recorder first, second;
    first.stop = wheelMessage;
    AddWindowMessageListener(first.Listener());
    AddWindowMessageListener(second.Listener());
    test_.wheel(1);
    test_.windowEvent(SDL_WINDOWEVENT_CLOSE);
    test_.pump();
    RemoveWindowMessageListener(first.Listener());
    RemoveWindowMessageListener(second.Listener());

    EXPECT_EQ(first.messages, (std::vector<uint32_t>{wheelMessage, closeMessage}));
    EXPECT_EQ(first.wParams[0] >> 16, 120u);
    EXPECT_EQ(second.messages, (std::vector<uint32_t>{closeMessage}));
    EXPECT_TRUE(window_.Closed());
}

TEST_F(WindowTest, FocusAndMinimisedStateFollowWindowEvents) {
    EXPECT_FALSE(window_.Focused());
    test_.windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    test_.pump();
    EXPECT_TRUE(window_.Focused());
    EXPECT_TRUE(window_.Visible());

    test_.windowEvent(SDL_WINDOWEVENT_MINIMIZED);
    test_.pump();
    EXPECT_FALSE(window_.Visible());
    test_.windowEvent(SDL_WINDOWEVENT_RESTORED);
    test_.pump();
    EXPECT_TRUE(window_.Visible());

    test_.windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    test_.pump();
    EXPECT_FALSE(window_.Focused());
    EXPECT_FALSE(window_.Visible());
}

TEST_F(WindowTest, CursorShowsWhileItsDisplayCounterIsNotNegative) {
    const OS& os = OS::Instance();
    os.CursorSetVisibility(false);
    os.CursorSetVisibility(false);
    os.CursorSetVisibility(true);
    EXPECT_FALSE(::Talvek::Test::CursorShown());
    os.CursorSetVisibility(true);
    EXPECT_TRUE(::Talvek::Test::CursorShown());

    float width = 0, height = 0;
    os.DesktopResolution(width, height);
    EXPECT_GT(width, 0.0f);
    EXPECT_GT(height, 0.0f);
}

TEST(WindowStyleTest, FullScreenWindowKeepsActivationFromListenersAndMissingIconIsNoFailure) {
    Recorder recorder;
    AddWindowMessageListener(recorder.Listener());
    for (auto style : {OSBase<OS>::FullScreen, OSBase<OS>::Windowed}) {
        recorder.messages.clear();
        void* handle = nullptr;
        // Icon 103 has no image file here: the window opens without one.
        ASSERT_TRUE(OS::Instance().WindowCreate(handle, Vector2(0, 0), Vector2(640, 480), "Styled", style, 103));
        EXPECT_EQ(::Talvek::Test::IsFullScreen(handle), style == OSBase<OS>::FullScreen);
        ::Talvek::Test::FlushEvents();
        ::Talvek::Test::PushWindowEvent(handle, SDL_WINDOWEVENT_FOCUS_LOST);
        while (!OS::Instance().WindowUpdate(handle)) {
        }
        bool sawActivate = !recorder.messages.empty() && recorder.messages.back() == 0x0006;
        EXPECT_EQ(sawActivate, style == OSBase<OS>::Windowed);
        OS::Instance().WindowDestroy(handle);
        EXPECT_EQ(handle, nullptr);
    }
    RemoveWindowMessageListener(recorder.Listener());
}

TEST(WindowStyleTest, IconIdNamesABitmapInTheIconsFolder) {
    char pattern[] = "/tmp/talvek-icon-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string root = pattern;
    std::filesystem::create_directory(root + "/Icons");
    ASSERT_TRUE(::Talvek::Test::WriteBlankBmp(root + "/Icons/5.bmp", 16, 16));
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(root);

    ::testing::internal::CaptureStderr();
    void* handle = nullptr;
    bool created = OS::Instance().WindowCreate(handle, Vector2(0, 0), Vector2(64, 64), "Icon", OSBase<OS>::Windowed, 5);
    std::string log = ::testing::internal::GetCapturedStderr();
    OS::Instance().WindowDestroy(handle);
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(root);
    EXPECT_TRUE(created);
    EXPECT_EQ(log, "");
}

TEST(WindowFailureTest, CreationFailureLeavesHandleNull) {
    std::string previous = std::getenv("SDL_VIDEODRIVER") != nullptr ? std::getenv("SDL_VIDEODRIVER") : "";
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    void* handle = nullptr;
    bool created = OS::Instance().WindowCreate(handle, Vector2(0, 0), Vector2(320, 200), "Failing",
                                               OSBase<OS>::Windowed, 0);
    setenv("SDL_VIDEODRIVER", previous.c_str(), 1);
    EXPECT_FALSE(created);
    EXPECT_EQ(handle, nullptr);
    EXPECT_FALSE(OS::Instance().WindowClosed(handle));
    OS::Instance().WindowDestroy(handle);   // a null handle is ignored
}

TEST(WindowHandleTest, HostWindowRecordIsZeroedAndFreedWithoutTheWindow) {
    int marker = 0;
    void* record = createWindowHandle_(&marker);
    auto* handle = static_cast<WindowHandle*>(record);
    EXPECT_EQ(static_cast<void*>(handle->native), &marker);
    EXPECT_EQ(handle->width, 0);
    EXPECT_FALSE(handle->closed);
    EXPECT_TRUE(handle->title.empty());
    destroyWindowHandle_(record);
    destroyWindowHandle_(nullptr);
}

}  // namespace
}  // namespace Talvek
