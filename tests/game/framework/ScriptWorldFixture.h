// Small worlds built in code for the script component and its natives: the physics entity
// fixture's world and records, plus scripts compiled from source text by the script library
// and written as compiled-closure files into a folder of the data search path, and the root
// table of a component's machine read back as text.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/foundation/data/DataLocation.h"
#include "engine/world/FixedString.h"
#include "game/framework/SquirrelWrapSystem.h"
#include "script/squirrel.h"
#include "tests/game/physics/EntityFixture.h"
#include "tests/support/FreshFolder.h"

namespace Quillmoor::Test {

using Talvek::EntityHandle;
using Testing::Record;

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

class ScriptWorldFixture : public Testing::EntityFixture {
protected:
    static void SetUpTestSuite() {
        folder_ = Talvek::Test::FreshFolder("quillmoor-scripts");
        ASSERT_TRUE(Talvek::DataLocation::Init());
        ASSERT_TRUE(Talvek::DataLocation::AddLocation(folder_.string()));
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(folder_); }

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
    static Record scriptComponent(const std::string& file, const std::vector<std::string>& names = {},
                                  const std::vector<std::string>& values = {}) {
        return Record(SquirrelWrapSystem::Id)
            .Set("FileName", Talvek::FixedString(file))
            .SetStrings("GlobalVar_Name", names)
            .SetStrings("GlobalVar_Val", values);
    }

    static SquirrelWrapHandle script(const EntityHandle& entity) { return handleOf<SquirrelWrapHandle>(entity); }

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

    static inline std::filesystem::path folder_;
};

}  // namespace Quillmoor::Test
