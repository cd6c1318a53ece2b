// Small worlds built in code for the script component and its natives: scripts compiled from
// source text by the script library and written as compiled-closure files into a folder of
// the data search path, entities made from packed records, and the root table of a
// component's machine read back as text.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/data/DataLocation.h"
#include "engine/world/ComponentTypes.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/FixedString.h"
#include "engine/world/GameFactory.h"
#include "engine/world/World.h"
#include "game/framework/SquirrelWrapSystem.h"
#include "script/squirrel.h"
#include "tests/engine/world/ConceptFixture.h"

namespace Quillmoor::Test {

using Talvek::EntityHandle;

// A compiled-closure stream of the source; empty when it does not compile.
inline std::string CompileScript(const std::string& source) {
    HSQUIRRELVM vm = sq_open(64);
    std::string bytes;
    if (SQ_SUCCEEDED(sq_compilebuffer(vm, source.c_str(), -1, "test", SQFalse))) {
        const auto write = [](SQUserPointer out, SQUserPointer data, SQInteger size) -> SQInteger {
            static_cast<std::string*>(out)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
            return size;
        };
        if (SQ_FAILED(sq_writeclosure(vm, write, &bytes))) {
            bytes.clear();
        }
    }
    sq_close(vm);
    return bytes;
}

// A packed record of every attribute's default.
inline std::vector<char> DefaultRecord(unsigned type) {
    const Talvek::AttributeTable& table = Talvek::EntitySystem::GetAttributeTable(type);
    std::vector<char> record(table.Size(), 0);
    for (const Talvek::Attribute* attribute : table.Attributes()) {
        attribute->setDefault(record.data() + attribute->offset);
    }
    return record;
}

// Writes a packed fixed-string list (count, then the slots) at the attribute of that name.
inline void PackStrings(std::vector<char>& record, unsigned type, const char* name, const std::vector<std::string>& texts) {
    const Talvek::Attribute* attribute = Talvek::EntitySystem::GetAttributeTable(type).Find(name);
    char* at = record.data() + attribute->offset;
    const uint32_t count = static_cast<uint32_t>(texts.size());
    std::memcpy(at, &count, 4);
    for (std::size_t k = 0; k < texts.size(); ++k) {
        const Talvek::FixedString text(texts[k]);
        std::memcpy(at + 4 + k * sizeof(text), &text, sizeof(text));
    }
}

class ScriptWorldFixture : public ::testing::Test {
protected:
    struct Component {
        unsigned type;
        std::vector<char> record;
    };

    static void SetUpTestSuite() {
        folder_ = std::filesystem::temp_directory_path() / ("quillmoor-scripts-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_);
        // As GameMain does first: the game's component types join the engine's ("Trigger" names them).
        Talvek::GameFactory::RegisterUserSystems(Talvek::GAME_SYSTEM_COUNT, Talvek::ComponentTypeNames,
                                                 Talvek::ComponentTypeNameTable);
        ASSERT_TRUE(Talvek::DataLocation::Init());
        ASSERT_TRUE(Talvek::DataLocation::AddLocation(folder_.string()));
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(folder_); }

    void TearDown() override { world_.Deinit(); }

    // Writes bytes as a data file; returns its path on the data search path.
    static std::string writeFile(const std::string& name, const std::string& bytes) {
        std::ofstream(folder_ / name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return name;
    }
    // Compiles the source into a data file.
    static std::string writeScript(const std::string& name, const std::string& source) {
        const std::string bytes = CompileScript(source);
        EXPECT_FALSE(bytes.empty()) << "the test script " << name << " does not compile";
        return writeFile(name + ".cnut", bytes);
    }

    // A "SquirrelWrap" record naming the file, with its global names and values.
    static Component scriptComponent(const std::string& file, const std::vector<std::string>& names = {},
                                     const std::vector<std::string>& values = {}) {
        const unsigned type = SquirrelWrapSystem::Id;
        std::vector<char> record = DefaultRecord(type);
        const Talvek::FixedString name(file);
        std::memcpy(record.data() + Talvek::EntitySystem::GetAttributeTable(type).Find("FileName")->offset, &name,
                    sizeof(name));
        PackStrings(record, type, "GlobalVar_Name", names);
        PackStrings(record, type, "GlobalVar_Val", values);
        return {type, record};
    }
    static Component plain(unsigned type) { return {type, DefaultRecord(type)}; }

    // A root entity made at once: the awake and init passes have run.
    EntityHandle spawn(const std::string& name, const std::vector<Component>& components) {
        Talvek::Test::ConceptSpec spec{name, "Thing", {}, {}};
        for (const Component& c : components) {
            spec.components.push_back({c.type, c.record});
        }
        blocks_.push_back(std::make_unique<Talvek::Test::ConceptBlock>(spec));
        EntityHandle out;
        world_.CreateEntityImmediate(out, blocks_.back()->Root(), EntityHandle::None);
        return out;
    }

    static SquirrelWrapHandle script(const EntityHandle& entity) {
        SquirrelWrapHandle handle;
        entity.GetSquirrelWrap(handle);
        return handle;
    }

    // The root-table slot of the entity's machine as text; "-" when it is missing.
    static std::string slot(const EntityHandle& entity, const char* name) {
        HSQUIRRELVM vm = script(entity).Machine();
        const SQInteger top = sq_gettop(vm);
        sq_pushroottable(vm);
        sq_pushstring(vm, name, -1);
        std::string text = "-";
        if (SQ_SUCCEEDED(sq_get(vm, -2)) && SQ_SUCCEEDED(sq_tostring(vm, -1))) {
            const SQChar* chars = nullptr;
            sq_getstring(vm, -1, &chars);
            text = chars;
        }
        sq_settop(vm, top);
        return text;
    }

    void update(float dt) { world_.Update(dt); }

    static inline std::filesystem::path folder_;
    Talvek::World world_{Talvek::GameFactory::WORLD_PHASES, Talvek::ENGINE_SYSTEM_COUNT + Talvek::GAME_SYSTEM_COUNT};
    std::vector<std::unique_ptr<Talvek::Test::ConceptBlock>> blocks_;
};

}  // namespace Quillmoor::Test
