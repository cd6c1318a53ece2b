// The sound libraries' messages in the engine's log: each at the engine's level for the
// libraries' own, the decoder's notice on discarded samples left out, and a real fault of a
// damaged sound named by the file it was decoding.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/audio/AudioManager.h"
#include "engine/foundation/data/DataLocation.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/DecoderLog.h"
#include "tests/support/TestPaths.h"

namespace Talvek {
namespace {

namespace fs = std::filesystem;

std::string logOf(int libraryLevel, const std::string& line) {
    testing::internal::CaptureStderr();
    Platform::DecoderLogLine(libraryLevel, line);
    return testing::internal::GetCapturedStderr();
}

TEST(DecoderLogTest, LibraryMessagesReachTheEngineLogAtItsLevels) {
    AudioManager::Instance();   // the engine's audio routes the libraries' messages
    struct Case {
        int libraryLevel;   // the libraries' numbers: 8 fatal, 16 error, 24 warning, 32 info
        std::string line;
        std::string logged;   // empty: left out
    };
    const Case cases[] = {
        {8, "[mp3 @ 0x1] cannot go on", "[error] decoder: [mp3 @ 0x1] cannot go on\n"},
        {16, "[ogg @ 0x2] damaged page", "[error] decoder: [ogg @ 0x2] damaged page\n"},
        {24, "[wav @ 0x3] Packet corrupt", "[warning] decoder: [wav @ 0x3] Packet corrupt\n"},
        {32, "[mp3 @ 0x4] Estimating duration", "[info] decoder: [mp3 @ 0x4] Estimating duration\n"},
        {24, "[vorbis @ 0x5] Could not update timestamps for discarded samples.", ""},
        {16, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(logOf(c.libraryLevel, c.line), c.logged) << c.line;
    }
}

TEST(DecoderLogTest, ADamagedSoundsDecoderFaultsNameTheFile) {
    char pattern[] = "/tmp/talvek-decoderlog-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path dir = pattern;
    std::ifstream in(fs::path(Talvek::Test::DataDir()) / "Sounds/LaylaStep.wav", std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(whole.size(), 1000u);
    fs::create_directories(dir / "Sounds");
    // Cut in half and its last sample split: the decoder warns of the packets it cannot use.
    std::ofstream(dir / "Sounds/Cut.wav", std::ios::binary).write(whole.data(), static_cast<std::streamsize>(whole.size() / 2 + 1));
    DataLocation::Deinit();
    ASSERT_TRUE(DataLocation::Init());
    ASSERT_TRUE(DataLocation::AddLocation(dir.string()));
    ASSERT_TRUE(Platform::AudioDevice::InitLoopback(44100, Platform::AudioDevice::Init3D, 16));
    AudioManager& audio = AudioManager::Instance();
    testing::internal::CaptureStderr();
    static_cast<void>(audio.LoadSound("Sounds/Cut.wav", false, 1));
    const std::string log = testing::internal::GetCapturedStderr();
    audio.UnloadAll();
    EXPECT_TRUE(Platform::AudioDevice::Free());
    DataLocation::Deinit();
    fs::remove_all(dir);
    EXPECT_NE(log.find("decoder: Sounds/Cut.wav: [wav @"), std::string::npos) << log;
}

}  // namespace
}  // namespace Talvek
