// The save game in a small world built in code, with the per-user folder in a temporary $HOME:
// the file as written, the name read back, the native as scripts call it, and the old save kept
// whenever a new one cannot be written whole.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <cmath>
#include <string>
#include <vector>

#include "engine/foundation/core/Log.h"
#include "game/combat/CombatSystem.h"
#include "game/app/GameDataSystem.h"
#include "game/framework/SaveRecord.h"
#include "game/app/ScriptNatives.h"
#include "game/player/LaylaSystem.h"
#include "game/ui/UIBarFamilyControllerSystem.h"
#include "tests/game/framework/TemporaryHome.h"
#include "tests/game/physics/EntityFixture.h"

namespace Quillmoor {
namespace {

using Talvek::EntityHandle;

std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeAll(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string recordBytes(float health, float mana, const std::string& name) {
    SaveRecord record;
    record.maxHealth = health;
    record.maxMana = mana;
    record.name = name;
    const SaveRecord::Bytes bytes = record.Write();
    return std::string(bytes.data(), bytes.size());
}

class GameDataSystemTest : public Testing::EntityFixture {
protected:
    void SetUp() override {
        EntityFixture::SetUp();
        make("GameData", {Testing::Record(GameDataSystem::Id)});
    }
    void TearDown() override {
        if (vm_ != nullptr) {
            sq_close(vm_);
        }
        EntityFixture::TearDown();
    }

    // "Player" with a combat component ("Health" 150) and a "Layla" one ("Mana" 120, both bases
    // 100), and the heads-up bar.
    EntityHandle makePlayer(bool withCombat = true) {
        std::vector<Testing::Record> components = {
            Testing::Record(Talvek::ComponentTypeId::Transform),
            Testing::Record(LaylaSystem::Id).Set("Mana", 120.0f).Set("BaseHP", 100.0f).Set("BaseMana", 100.0f)};
        if (withCombat) {
            components.push_back(Testing::Record(CombatSystem::Id).Set("Health", 150.0f));
        }
        make("UIBarFamilyEntity", {Testing::Record(UIBarFamilyControllerSystem::Id)});
        return make("Player", components);
    }
    template <class Handle>
    Handle of(const char* name) {
        EntityHandle entity;
        world_->EntityByName(entity, name);
        return handleOf<Handle>(entity);
    }
    // The player's maximum and current health, maximum and current mana, and the two bar factors.
    std::vector<float> stats() {
        CombatHandle combat = of<CombatHandle>("Player");
        LaylaHandle layla = of<LaylaHandle>("Player");
        UIBarFamilyControllerHandle bar = of<UIBarFamilyControllerHandle>("UIBarFamilyEntity");
        const Talvek::Attribute* mana = Talvek::EntitySystem::GetAttributeTable(LaylaSystem::Id).Find("Mana");
        float maxMana = 0;
        mana->get({layla.System(), layla.Component(), reinterpret_cast<char*>(&maxMana)});
        return {combat.MaxHealth(), combat.Health(), maxMana, layla.Mana(), bar.HealthScale(), bar.ManaScale()};
    }
    std::string file(const std::string& name, const std::string& bytes) {
        writeAll(home_.Root() / name, bytes);
        return (home_.Root() / name).string();
    }

    GameDataSystem& system() { return *static_cast<GameDataSystem*>(world_->SystemByType(GameDataSystem::Id)); }
    std::filesystem::path saveFile() const { return home_.UserFolder() / "GameData.bin"; }

    // A machine holding every native, whose root table names the world as a script's run does;
    // returns the text of the call's result ("null" for none).
    std::string call(const std::string& expression) {
        if (vm_ == nullptr) {
            vm_ = sq_open(256);
            ScriptNatives::Bind(vm_);
            sq_pushroottable(vm_);
            sq_pushstring(vm_, "worldPtr_", -1);
            sq_pushuserpointer(vm_, world_.get());
            sq_newslot(vm_, -3, SQFalse);
            sq_pop(vm_, 1);
        }
        const SQInteger top = sq_gettop(vm_);
        const std::string source = "return " + expression;
        std::string text = "error";
        if (SQ_SUCCEEDED(sq_compilebuffer(vm_, source.c_str(), -1, "call", SQFalse))) {
            sq_pushroottable(vm_);
            if (SQ_SUCCEEDED(sq_call(vm_, 1, SQTrue, SQFalse))) {
                text = "null";
                if (sq_gettype(vm_, -1) != OT_NULL && SQ_SUCCEEDED(sq_tostring(vm_, -1))) {
                    const SQChar* chars = nullptr;
                    sq_getstring(vm_, -1, &chars);
                    text = chars;
                }
            }
        }
        sq_settop(vm_, top);
        return text;
    }

    Quillmoor::Test::TemporaryHome home_;
    HSQUIRRELVM vm_ = nullptr;
};

TEST_F(GameDataSystemTest, ASaveWithoutPlayerStoresNoStatsAndTheNameCut) {
    ASSERT_TRUE(system().SaveGame("Data/Worlds/elder-grove.wld.bin"));
    const std::string bytes = readAll(saveFile());
    EXPECT_EQ(bytes, recordBytes(-1.0f, -1.0f, "Data/Worlds/elder-grove.wld.bin"));
    EXPECT_EQ(GameDataSystem::SavedName(), "Data/Worlds/elder-grove.wld.bin");

    ASSERT_TRUE(system().SaveGame(std::string(300, 'n')));
    const std::string cut = readAll(saveFile());
    ASSERT_EQ(cut.size(), 1024u);
    EXPECT_EQ(SaveRecord::Read(cut.data(), cut.size()).name, std::string(255, 'n'));
}

TEST_F(GameDataSystemTest, ASaveStoresThePlayersMaximums) {
    makePlayer();
    ASSERT_TRUE(system().SaveGame("Data/Worlds/elder-grove.wld.bin"));
    EXPECT_EQ(readAll(saveFile()), recordBytes(150.0f, 120.0f, "Data/Worlds/elder-grove.wld.bin"));
}

TEST_F(GameDataSystemTest, APlayerWithoutCombatSavesNoHealth) {
    makePlayer(false);
    ASSERT_TRUE(system().SaveGame("a"));
    EXPECT_EQ(readAll(saveFile()), recordBytes(-1.0f, 120.0f, "a"));
}

// Saved maximums above 0 become maximum and current value; the bar follows the maximums over
// the bases either way.
TEST_F(GameDataSystemTest, ALoadRaisesThePlayerAndResizesTheBar) {
    makePlayer();
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<float> stats;
    };
    const Case cases[] = {
        {"saved", recordBytes(200.0f, 180.0f, "a"), {200, 200, 180, 180, 2.0f, 1.8f}},
        {"four bytes", recordBytes(250.0f, 0.0f, "").substr(0, 4), {250, 250, 100, 100, 2.5f, 1.0f}},
        {"no player", recordBytes(-1.0f, -1.0f, "b"), {250, 250, 100, 100, 2.5f, 1.0f}},
        {"zero and not a number", recordBytes(0.0f, std::nanf(""), "c"), {250, 250, 100, 100, 2.5f, 1.0f}},
        {"infinite", recordBytes(INFINITY, INFINITY, "d"), {250, 250, 100, 100, 2.5f, 1.0f}},
    };
    testing::internal::CaptureStderr();
    for (const Case& c : cases) {
        of<UIBarFamilyControllerHandle>("UIBarFamilyEntity").SetHealthScale(0.0f);
        ASSERT_TRUE(system().LoadGame(file("load.bin", c.bytes))) << c.what;
        EXPECT_EQ(stats(), c.stats) << c.what;
    }
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("load.bin: the saved maximum health is not a finite number; it is ignored"), std::string::npos);
    EXPECT_NE(log.find("load.bin: the saved level \"d\" is not a level of the game; it is ignored"), std::string::npos);
}

// A save naming no level of the game's list (a cut file names "Data/Wor") offers nothing to
// continue, says why, and reading it leaves the file as it was for the next real save.
TEST_F(GameDataSystemTest, ASavedLevelOutsideTheLevelListIsIgnoredAndTheFileKept) {
    makePlayer();
    const std::string cut = recordBytes(200.0f, 180.0f, "Data/Worlds/healthy-level-1_v02.wld.bin").substr(0, 16);
    writeAll(saveFile(), cut);
    testing::internal::CaptureStderr();
    EXPECT_EQ(GameDataSystem::SavedName(), "");
    EXPECT_TRUE(system().LoadGame(""));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("GameData.bin: the saved level \"Data/Wor\" is not a level"),
              std::string::npos);
    EXPECT_EQ(stats(), (std::vector<float>{200, 200, 180, 180, 2.0f, 1.8f}));
    EXPECT_EQ(readAll(saveFile()), cut);
}

TEST_F(GameDataSystemTest, LoadingNeedsAFileButNotAPlayer) {
    EXPECT_FALSE(system().LoadGame(""));
    EXPECT_FALSE(system().LoadGame((home_.Root() / "missing.bin").string()));
    EXPECT_EQ(GameDataSystem::SavedName(), "");

    writeAll(home_.Root() / "short.bin", std::string("\x00\x00\x16\x43", 4));
    EXPECT_TRUE(system().LoadGame((home_.Root() / "short.bin").string()));
    writeAll(saveFile(), recordBytes(200.0f, 180.0f, "Data/Worlds/a.wld.bin"));
    EXPECT_TRUE(system().LoadGame(""));
}

TEST_F(GameDataSystemTest, WithoutAPerUserFolderNothingIsSavedOrRead) {
    writeAll(saveFile(), recordBytes(200.0f, 180.0f, "kept"));
    setenv("HOME", "", 1);
    Talvek::Log::Quiet(true);
    EXPECT_FALSE(system().SaveGame("lost"));
    Talvek::Log::Quiet(false);
    EXPECT_EQ(GameDataSystem::SavedName(), "");
    EXPECT_FALSE(system().LoadGame(""));
}

// The temporary file's name taken by a folder: the record cannot be written, the old save stays.
TEST_F(GameDataSystemTest, AFailedWriteReportsFalseAndKeepsTheOldSave) {
    const std::string old = recordBytes(200.0f, 180.0f, "Data/Worlds/elder-grove.wld.bin");
    writeAll(saveFile(), old);
    std::filesystem::create_directories(saveFile().string() + ".tmp" + std::to_string(getpid()));
    Talvek::Log::Quiet(true);
    EXPECT_FALSE(system().SaveGame("Data/Worlds/swamp-level-1_v03.wld.bin"));
    EXPECT_EQ(call("SaveGame(\"Data/Worlds/swamp-level-1_v03.wld.bin\")"), "null");
    Talvek::Log::Quiet(false);
    EXPECT_EQ(readAll(saveFile()), old);
    EXPECT_EQ(GameDataSystem::SavedName(), "Data/Worlds/elder-grove.wld.bin");
}

// A writer killed when half the record has reached the temporary file leaves the old save as
// it was; the next save replaces it whole.
TEST_F(GameDataSystemTest, AWriterKilledMidRecordLeavesTheOldSave) {
    const std::string old = recordBytes(200.0f, 180.0f, "Data/Worlds/elder-grove.wld.bin");
    writeAll(saveFile(), old);
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // The state the writer leaves: the temporary file beside the save, holding 512 bytes.
        const std::string bytes = recordBytes(1.0f, 1.0f, "Data/Worlds/half.wld.bin");
        std::ofstream(saveFile().string() + ".tmp" + std::to_string(getpid()), std::ios::binary)
            .write(bytes.data(), 512)
            .flush();
        raise(SIGKILL);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(readAll(saveFile()), old);
    EXPECT_EQ(GameDataSystem::SavedName(), "Data/Worlds/elder-grove.wld.bin");
    ASSERT_TRUE(system().SaveGame("Data/Worlds/swamp-level-1_v03.wld.bin"));
    EXPECT_EQ(GameDataSystem::SavedName(), "Data/Worlds/swamp-level-1_v03.wld.bin");
}

TEST_F(GameDataSystemTest, TheNativeSavesOnlyWithOneNameArgument) {
    struct Case {
        const char* call;
        const char* result;
    };
    const Case refused[] = {{"SaveGame()", "null"}, {"SaveGame(\"a\", \"b\")", "null"}, {"SaveGame(3)", "null"}};
    for (const Case& c : refused) {
        EXPECT_EQ(call(c.call), c.result) << c.call;
        EXPECT_FALSE(std::filesystem::exists(saveFile())) << c.call;
    }
    EXPECT_EQ(call("SaveGame(\"Data/Worlds/elder-grove.wld.bin\")"), "1");
    EXPECT_EQ(GameDataSystem::SavedName(), "Data/Worlds/elder-grove.wld.bin");
}

TEST_F(GameDataSystemTest, TheNativeDoesNothingInAWorldWithoutTheSystem) {
    resetWorld();
    EXPECT_EQ(call("SaveGame(\"Data/Worlds/a.wld.bin\")"), "null");
    EXPECT_FALSE(std::filesystem::exists(saveFile()));
}

}  // namespace
}  // namespace Quillmoor
