// Every reader of the game's files against every way a file gets damaged on a player's disk:
// each reads a small real file (of the baked data, or made as the game or its tools make it), cut, flipped, emptied, zero-filled or grown
// past what any such file holds. Each reader must refuse or accept without a crash, name the
// file in every line it logs about it, refuse what cannot be a file of its kind, and leave
// the file as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/app/SettingsFile.h"
#include "engine/audio/AudioManager.h"
#include "engine/audio/Sound.h"
#include "engine/audio/VideoClip.h"
#include "engine/foundation/data/BakeHelper.h"
#include "engine/foundation/data/DataLocation.h"
#include "engine/graphics/device/DDSImage.h"
#include "engine/graphics/ui/BitmapFontFile.h"
#include "engine/world/ConceptBuilder.h"
#include "engine/world/ComponentTypes.h"
#include "engine/world/GameFactory.h"
#include "engine/world/World.h"
#include "game/framework/SaveGameSystem.h"
#include "game/framework/SaveRecord.h"
#include "game/gestures/GestureSettings.h"
#include "platform/audio/AudioDevice.h"
#include "tests/support/TestPaths.h"
#include "tests/support/ToolRun.h"

namespace Quillmoor {
namespace {

namespace fs = std::filesystem;

// Past the largest file any reader takes (the settings' 1 MiB), without writing hundreds.
constexpr std::size_t Grown = (1u << 20) + 4096;

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeAll(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct Damage {
    const char* name;
    std::function<std::string(const std::string&)> apply;
    bool unreadable;   // no file of any binary kind survives it
};

std::string flipped(std::string bytes) {
    const std::size_t from = bytes.size() / 3;
    for (std::size_t i = from; i < from + 32 && i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(~bytes[i]);
    }
    return bytes;
}

const std::vector<Damage>& damages() {
    static const std::vector<Damage> list = {
        {"cut to 16 bytes", [](const std::string& b) { return b.substr(0, 16); }, true},
        {"cut in half", [](const std::string& b) { return b.substr(0, b.size() / 2); }, false},
        {"last byte cut", [](const std::string& b) { return b.substr(0, b.size() - 1); }, false},
        {"32 bytes flipped", &flipped, false},
        {"emptied", [](const std::string&) { return std::string(); }, true},
        {"zero-filled", [](const std::string& b) { return std::string(b.size(), '\0'); }, true},
        {"grown past every limit", [](const std::string& b) { return b + std::string(Grown, '\x5A'); }, false},
    };
    return list;
}

// Reads the file at its virtual path; true when the reader took it.
using Reader = std::function<bool(const std::string& path)>;

struct ReaderCase {
    const char* name;
    std::string path;                    // virtual path in the scratch folder
    std::function<std::string()> whole;  // the undamaged file
    bool binary;                         // a baked format: the unreadable damages must be refused
    Reader read;
};

// The save reader the save-game rooms share, with the app's record check as the game runs it.
struct SaveFile : SaveGameSystem {
    static bool Read(const std::string& path, SaveRecord& record) { return readFile_(path, record); }
};

std::function<std::string()> baked(const std::string& path) {
    return [path] { return readAll(fs::path(Talvek::Test::DataDir()) / path); };
}

std::function<std::string()> text(const std::string& bytes) {
    return [bytes] { return bytes; };
}

// A clip of a second's pictures and tone, baked by the tool as the game's clips are.
std::string bakedClip() {
    const fs::path source = fs::temp_directory_path() / ("damaged-clip-" + std::to_string(::getpid()) + ".vid.yml");
    const fs::path clip = fs::path(source).replace_extension(".mkv");
    std::ofstream(source) << "Video:\n  Width: 32\n  Height: 24\n  FrameRate: 10\n  Duration: 1\n  Bars: 2\n"
                             "  BarSpeed: 20\n  Tone: {Frequency: 441, Amplitude: 0.5}\n";
    std::string errors;
    const int status = Talvek::Test::RunTool("talvek-bake", {"video", source.string(), clip.string()}, errors);
    std::string bytes = status == 0 ? readAll(clip) : std::string();
    fs::remove(source);
    fs::remove(clip);
    return bytes;
}

std::vector<ReaderCase> readers() {
    SaveRecord saved;
    saved.maxHealth = 150.0f;
    saved.maxMana = 120.0f;
    saved.name = "Data/Worlds/healthy-level-2_v02.wld.bin";
    const SaveRecord::Bytes record = saved.Write();
    return {
        {"world", "Data/Worlds/Stands.wld.bin", baked("Data/Worlds/Stands.wld.bin"), true,
         [](const std::string& path) {
             Talvek::World world(Talvek::GameFactory::WORLD_PHASES, Talvek::ENGINE_SYSTEM_COUNT);
             const bool read = world.InitFile(Talvek::DataLocation(path));
             world.Deinit();
             return read;
         }},
        {"concept", "Data/Concepts/Marker.bin", baked("Data/Concepts/Marker.bin"), true,
         [](const std::string& path) {
             Talvek::BakedImage image;
             return image.Load(Talvek::DataLocation(path)) && Talvek::ConceptBuilder::FixupConcept(image);
         }},
        {"concept index", "Data/edb.yml", baked("Data/edb.yml"), false,
         [](const std::string& path) {
             std::vector<Talvek::ConceptBuilder::IndexItem> items;
             return Talvek::ConceptBuilder::ReadIndex(Talvek::DataLocation(path), items);
         }},
        {"font", "Fonts/UI.sft", baked("Fonts/UI.sft"), true,
         [](const std::string& path) {
             Talvek::BitmapFontFile font;
             return font.Load(Talvek::DataLocation(path));
         }},
        {"DDS", "Textures/SoftDisc.dds", baked("Textures/SoftDisc.dds"), true,
         [](const std::string& path) {
             Talvek::DDSImage image;
             unsigned width = 0;
             unsigned height = 0;
             const bool read = image.Init(Talvek::DataLocation(path), width, height, true);
             image.Deinit();
             return read;
         }},
        {"sound", "Sounds/LaylaStep.wav", baked("Sounds/LaylaStep.wav"), true,
         [](const std::string& path) {
             Talvek::AudioManager& audio = Talvek::AudioManager::Instance();
             // A sound that did not load has no sample, so playing it takes no channel.
             Talvek::Sound* sound = audio.LoadSound(path, false, 1);
             sound->Play();
             const bool read = sound->Channel() != 0;
             sound->Stop();
             audio.UnloadAll();
             return read;
         }},
        {"video", "Videos/Clip.mkv", &bakedClip, true,
         [](const std::string& path) {
             Talvek::VideoClip clip;
             if (!clip.Load(path)) {
                 return false;
             }
             clip.Play();
             for (int frame = 0; frame < 90; ++frame) {
                 clip.Update(1.0f / 60.0f);
             }
             clip.Unload();
             return true;
         }},
        {"gesture settings", GestureSettings::FILE_NAME, baked(GestureSettings::FILE_NAME), false,
         [](const std::string&) {
             GestureSettings settings;
             return settings.Load();
         }},
        {"settings", "Settings.yml",
         text("Settings:\n  Fullscreen: false\n  Height: 720\n  MusicVolume: 0.8\n  SoundVolume: 1\n  VSync: false\n"
         "  Width: 1280\n"),
         false,
         [](const std::string& path) {
             Talvek::SettingsFile file;
             file.Read(Talvek::DataLocation(path));
             return !file.Unparsed();
         }},
        {"save game", "GameData.bin", text(std::string(record.data(), record.size())), true,
         [](const std::string& path) {
             SaveRecord read;
             return SaveFile::Read(path, read) && read.name == "Data/Worlds/healthy-level-2_v02.wld.bin";
         }},
    };
}

class DamagedFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = fs::current_path();
        char pattern[] = "/tmp/talvek-damaged-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        fs::current_path(dir_);
        Talvek::DataLocation::Deinit();
        ASSERT_TRUE(Talvek::DataLocation::Init());
        ASSERT_TRUE(Talvek::Platform::AudioDevice::InitLoopback(44100, Talvek::Platform::AudioDevice::Init3D, 16));
        // The gesture templates the settings list stay whole; only the settings file is damaged.
        fs::copy(fs::path(Talvek::Test::DataDir()) / "Murnwel", dir_ / "Murnwel", fs::copy_options::recursive);
    }
    void TearDown() override {
        Talvek::AudioManager::Instance().UnloadAll();
        EXPECT_TRUE(Talvek::Platform::AudioDevice::Free());
        Talvek::DataLocation::Deinit();
        fs::current_path(previous_);
        fs::remove_all(dir_);
    }

    fs::path previous_;
    fs::path dir_;
};

TEST_F(DamagedFileTest, EveryReaderRefusesOrAcceptsEveryDamageByNameAndLeavesTheFile) {
    for (const ReaderCase& reader : readers()) {
        const std::string whole = reader.whole();
        ASSERT_GT(whole.size(), 64u) << reader.name << ": no fixture for " << reader.path;
        const std::string fileName = fs::path(reader.path).filename().string();
        {
            writeAll(dir_ / reader.path, whole);
            testing::internal::CaptureStderr();
            const bool read = reader.read(reader.path);
            const std::string log = testing::internal::GetCapturedStderr();
            ASSERT_TRUE(read) << reader.name << " refuses its whole fixture: " << log;
        }
        for (const Damage& damage : damages()) {
            SCOPED_TRACE(std::string(reader.name) + ", " + damage.name);
            const std::string bytes = damage.apply(whole);
            writeAll(dir_ / reader.path, bytes);
            testing::internal::CaptureStderr();
            const bool read = reader.read(reader.path);
            const std::string log = testing::internal::GetCapturedStderr();
            if (!read) {
                EXPECT_NE(log.find(fileName), std::string::npos) << "refused without naming the file: " << log;
            }
            std::size_t start = 0;
            while (start < log.size()) {
                const std::size_t end = log.find('\n', start);
                const std::string line = log.substr(start, end == std::string::npos ? std::string::npos : end - start);
                EXPECT_TRUE(line.empty() || line.find(fileName) != std::string::npos) << "a line without the file: "
                                                                                         << line;
                start = end == std::string::npos ? log.size() : end + 1;
            }
            if (reader.binary && damage.unreadable) {
                EXPECT_FALSE(read) << "accepted";
            }
            EXPECT_TRUE(readAll(dir_ / reader.path) == bytes) << "the reader changed the file";
        }
    }
}

}  // namespace
}  // namespace Quillmoor
