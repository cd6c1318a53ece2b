// Every baked shader program of the game's data against the GLSL it names: the engine packs
// a constant buffer's constants back to back, and each stage's std140 uniform block (the
// vertex stage's at binding 0, the fragment stage's at 1) must put its members at those same
// byte offsets, or the shader reads constants from the wrong place. Systems that write fixed
// bytes (the water's 192 to 279, the fog's, the lights') rely on it.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/data/BakeHelper.h"
#include "engine/foundation/data/DataLocation.h"
#include "engine/graphics/resources/ShaderProgramData.h"
#include "tests/support/TestPaths.h"

namespace Talvek {
namespace {

struct Member {
    std::string name;
    unsigned offset = 0;
    unsigned size = 0;
};

std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The std140 members of the source's uniform block at the binding, in order; false when the
// source has no such block. Types: float, vec2, vec3, vec4, mat4 and arrays of them, sized
// by a number or by an int constant of the source.
bool std140Block(const std::string& source, unsigned binding, std::vector<Member>& members) {
    std::map<std::string, unsigned> constants;
    const std::regex constant("const\\s+int\\s+(\\w+)\\s*=\\s*(\\d+)");
    for (std::sregex_iterator c(source.begin(), source.end(), constant), end; c != end; ++c) {
        constants[(*c)[1]] = unsigned(std::stoul((*c)[2]));
    }
    const std::regex head("layout\\s*\\(([^)]*)\\)\\s*uniform\\s+\\w+\\s*\\{");
    for (std::sregex_iterator it(source.begin(), source.end(), head), end; it != end; ++it) {
        const std::string qualifiers = (*it)[1];
        std::smatch at;
        if (qualifiers.find("std140") == std::string::npos ||
            !std::regex_search(qualifiers, at, std::regex("binding\\s*=\\s*(\\d+)")) ||
            std::stoul(at[1]) != binding) {
            continue;
        }
        const std::size_t open = std::size_t(it->position() + it->length());
        std::string body = source.substr(open, source.find('}', open) - open);
        body = std::regex_replace(body, std::regex("//[^\\n]*"), "");
        const std::regex declaration("(float|vec2|vec3|vec4|mat4)\\s+([^;]+);");
        unsigned offset = 0;
        for (std::sregex_iterator d(body.begin(), body.end(), declaration); d != std::sregex_iterator(); ++d) {
            const std::string type = (*d)[1];
            const unsigned size = type == "float" ? 4 : type == "vec2" ? 8 : type == "vec3" ? 12 : type == "vec4" ? 16 : 64;
            const unsigned align = type == "float" ? 4 : type == "vec2" ? 8 : 16;
            std::stringstream names((*d)[2].str());
            for (std::string name; std::getline(names, name, ',');) {
                std::smatch array;
                unsigned count = 1;
                const bool isArray = std::regex_search(name, array, std::regex("\\[\\s*(\\w+)\\s*\\]"));
                if (isArray) {
                    const std::string length = array[1];
                    count = std::isdigit(static_cast<unsigned char>(length[0])) != 0 ? unsigned(std::stoul(length))
                                                                                   : constants[length];
                }
                // An array's elements take a 16-byte stride at least.
                const unsigned stride = isArray ? (size + 15) / 16 * 16 : size;
                const unsigned a = isArray ? 16 : align;
                offset = (offset + a - 1) / a * a;
                members.push_back({std::regex_replace(name, std::regex("\\s|\\[.*"), ""), offset, stride * count});
                offset += stride * count;
            }
        }
        return true;
    }
    return false;
}

// A member's name as both sides spell it: lower case, British "colour" as "color".
std::string spelling(std::string name) {
    for (char& c : name) {
        c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    return std::regex_replace(name, std::regex("colour"), "color");
}

// The shader's member and the program's constant name one value: the same spelling, or one
// of the programs whose shader names it otherwise.
bool sameName(const std::string& member, const std::string& constant) {
    const std::string a = spelling(member), b = spelling(constant);
    return a == b || (a == "jointmatrices" && b == "joints") || (a == "panelcolor" && b == "color");
}

TEST(ShaderBlockLayoutTest, EveryDataProgramsBlocksPlaceTheirMembersWhereTheEnginePacksThem) {
    const std::filesystem::path data(Talvek::Test::DataDir());
    unsigned programs = 0, blocks = 0;
    bool water = false;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data / "Shaders")) {
        const std::string file = entry.path().string();
        if (file.size() < 8 || file.compare(file.size() - 8, 8, ".sdr.bin") != 0) {
            continue;
        }
        SCOPED_TRACE(file);
        std::ifstream in(file, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        BakedImage image;
        DataLocation location(bytes.data(), static_cast<unsigned>(bytes.size()), file, false);
        ASSERT_TRUE(image.Load(location));
        ASSERT_TRUE(ShaderProgramData::Fixup(image));
        const auto* program = reinterpret_cast<const ShaderProgramData*>(image.Data());
        ++programs;
        water = water || file.find("Deferred/Water.sdr.bin") != std::string::npos;
        const struct {
            const char* path;
            uint32_t buffer;
            unsigned binding;
        } stages[] = {{program->vertexPath, program->vertexBuffer, 0}, {program->fragmentPath, program->fragmentBuffer, 1}};
        for (const auto& stage : stages) {
            std::vector<Member> members;
            if (stage.buffer >= program->bufferCount ||
                !std140Block(readText(data / stage.path), stage.binding, members)) {
                continue;
            }
            ++blocks;
            const ShaderBufferData& buffer = program->buffers.Get()[stage.buffer];
            unsigned packed = 0;
            for (uint32_t c = 0; c < buffer.constantCount && c < members.size(); ++c) {
                const ShaderConstantData& constant = buffer.constants.Get()[c];
                EXPECT_EQ(members[c].offset, packed) << stage.path << ": " << members[c].name << " for " << constant.name;
                // A member may read the start of a larger constant (a float of a Float4): the
                // offsets of the members after it still show whether the layout holds.
                EXPECT_LE(members[c].size, constant.Size()) << stage.path << ": " << members[c].name;
                EXPECT_TRUE(sameName(members[c].name, constant.name))
                    << stage.path << ": " << members[c].name << " at the place of " << constant.name;
                packed += constant.Size();
            }
            // The block may stop short of the buffer, never run past it.
            EXPECT_LE(members.size(), buffer.constantCount) << stage.path;
        }
    }
    EXPECT_GT(programs, 20u);
    EXPECT_GT(blocks, programs);
    EXPECT_TRUE(water) << "the water program is among them";
}

}  // namespace
}  // namespace Talvek
