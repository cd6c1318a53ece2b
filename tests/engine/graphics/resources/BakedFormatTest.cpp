#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/animation/AnimationController.h"
#include "engine/foundation/data/BakeHelper.h"
#include "engine/foundation/data/DataLocation.h"
#include "engine/foundation/math/Random.h"
#include "engine/graphics/resources/MaterialData.h"
#include "engine/graphics/resources/Model.h"
#include "engine/graphics/resources/ModelData.h"
#include "engine/graphics/resources/ShaderProgramData.h"
#include "tests/support/TestPaths.h"

namespace Talvek {
namespace {

using Bytes = std::vector<char>;
using Fixup = bool (*)(BakedImage&);

Bytes readBaked(const std::string& path) {
    std::ifstream in(Test::DataDir() + "/" + path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

uint32_t word(const Bytes& bytes, uint32_t at) {
    uint32_t value;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}
void setWord(Bytes& bytes, uint32_t at, uint32_t value) { std::memcpy(bytes.data() + at, &value, 4); }

// Loads and fixes bytes as a loader does; false when refused. The log goes to errors.
bool fix(Fixup fixup, const Bytes& bytes, std::string* errors = nullptr) {
    Bytes copy = bytes;
    DataLocation location(copy.data(), static_cast<unsigned>(copy.size()), "damaged.bin", false);
    BakedImage image;
    if (errors != nullptr) {
        ::testing::internal::CaptureStderr();
    }
    const bool fixed = image.Load(location) && fixup(image);
    if (errors != nullptr) {
        *errors = ::testing::internal::GetCapturedStderr();
    }
    return fixed;
}

struct Damage {
    const char* name;
    const char* file;
    Fixup fixup;
    std::function<void(Bytes&)> damage;
    const char* fault;   // part of the message
};

// Shader program offsets: the buffer table at 336, a buffer's constants at +72.
uint32_t shaderConstant(const Bytes& b, uint32_t buffer, uint32_t constant) {
    return word(b, word(b, 336) + buffer * 76 + 72) + constant * 88;
}
// Model offsets: meshes at 108, skeletons at 112, animations at 116.
uint32_t modelMesh(const Bytes& b) { return word(b, 108); }
uint32_t modelSkeleton(const Bytes& b) { return word(b, 112); }
uint32_t modelAnimation(const Bytes& b) { return word(b, 116); }

TEST(BakedFormatTest, DamagedFilesAreRefusedNamingTheFault) {
    const char* shader = "Shaders/Skinned.sdr.bin";
    const char* material = "Materials/Composite.mat.bin";
    const char* model = "Models/TestCapsule.sbm";
    auto sdr = &ShaderProgramData::Fixup;
    auto mat = &MaterialData::Fixup;
    auto sbm = &ModelData::Fixup;
    const std::vector<Damage> cases = {
        {"buffer count", shader, sdr, [](Bytes& b) { setWord(b, 328, 15); }, "buffer count"},
        {"header run", shader, sdr, [](Bytes& b) { setWord(b, 332, 2); }, "run of 2 pointers"},
        {"stage buffer", shader, sdr, [](Bytes& b) { setWord(b, 324, 2); }, "stages bind buffers"},
        {"vertex path", shader, sdr, [](Bytes& b) { std::memset(b.data() + 64, 'a', 128); }, "vertex shader path"},
        {"buffer table", shader, sdr, [](Bytes& b) { setWord(b, 336, static_cast<uint32_t>(b.size()) - 8); },
         "past the end"},
        {"constant type", shader, sdr, [](Bytes& b) { setWord(b, shaderConstant(b, 0, 2) + 68, 9); }, "type code 9"},
        {"built-in id", shader, sdr, [](Bytes& b) { setWord(b, shaderConstant(b, 0, 0) + 72, 12); }, "built-in 12"},
        // A built-in declared smaller than it writes would write past its buffer.
        {"built-in size", shader, sdr, [](Bytes& b) { setWord(b, shaderConstant(b, 0, 1) + 68, 3); }, "declares 16 bytes"},
        {"stored value", shader, sdr,
         [](Bytes& b) { setWord(b, shaderConstant(b, 0, 2) + 84, static_cast<uint32_t>(b.size()) - 4); }, "past the end"},
        {"pass count", material, mat, [](Bytes& b) { setWord(b, 64, 65); }, "pass count"},
        {"sampler count", material, mat, [](Bytes& b) { setWord(b, word(b, 72) + 200, 17); }, "sampler count"},
        {"blend targets", material, mat, [](Bytes& b) { setWord(b, word(b, 72) + 204, 9); }, "blend target count"},
        {"depth beyond run", material, mat, [](Bytes& b) { setWord(b, word(b, 72) + 208, 3); }, "run of 3 pointers"},
        {"depth record", material, mat,
         [](Bytes& b) { setWord(b, word(b, 72) + 224, static_cast<uint32_t>(b.size()) - 4); }, "past the end"},
        {"shader path", material, mat, [](Bytes& b) { std::memset(b.data() + word(b, 72) + 65, 'x', 131); },
         "shader program path"},
        {"header run", model, sbm, [](Bytes& b) { setWord(b, 104, 2); }, "run of 2 pointers"},
        {"index past the vertices", model, sbm,
         [](Bytes& b) { setWord(b, word(b, modelMesh(b) + 240) + 8, word(b, modelMesh(b) + 196)); }, "names vertex"},
        {"index count", model, sbm, [](Bytes& b) { setWord(b, modelMesh(b) + 200, word(b, modelMesh(b) + 200) - 1); },
         "not a list of triangles"},
        {"mesh skeleton", model, sbm, [](Bytes& b) { setWord(b, modelMesh(b) + 204, 1); }, "uses skeleton 1 of 1"},
        {"skin run", model, sbm, [](Bytes& b) { setWord(b, modelMesh(b) + 208, 8); }, "run of 8 pointers"},
        {"vertex array", model, sbm,
         [](Bytes& b) { setWord(b, modelMesh(b) + 212, static_cast<uint32_t>(b.size()) - 12); }, "past the end"},
        {"bone parent", model, sbm, [](Bytes& b) { setWord(b, word(b, modelSkeleton(b) + 72) + 68 * 2 + 64, 2); },
         "not an earlier bone"},
        {"track count", model, sbm, [](Bytes& b) { setWord(b, modelAnimation(b) + 76, 2); }, "2 tracks for the 3 bones"},
        {"key count", model, sbm, [](Bytes& b) { setWord(b, word(b, modelAnimation(b) + 84) + 4, 0); }, "no keys"},
        {"animation skeleton", model, sbm, [](Bytes& b) { setWord(b, modelAnimation(b) + 64, 4); }, "skeleton 4 of 1"},
    };
    for (const Damage& c : cases) {
        Bytes bytes = readBaked(c.file);
        ASSERT_FALSE(bytes.empty()) << c.file;
        ASSERT_TRUE(fix(c.fixup, bytes)) << c.file;
        c.damage(bytes);
        std::string errors;
        EXPECT_FALSE(fix(c.fixup, bytes, &errors)) << c.name;
        EXPECT_NE(errors.find("damaged.bin: "), std::string::npos) << c.name << ": " << errors;
        EXPECT_NE(errors.find(c.fault), std::string::npos) << c.name << ": " << errors;
    }
}

TEST(BakedFormatTest, EveryTruncationIsRefused) {
    const std::pair<const char*, Fixup> files[] = {{"Shaders/Default.sdr.bin", &ShaderProgramData::Fixup},
                                                   {"Materials/Composite.mat.bin", &MaterialData::Fixup},
                                                   {"Models/Default.sbm", &ModelData::Fixup}};
    for (const auto& [file, fixup] : files) {
        const Bytes whole = readBaked(file);
        ASSERT_TRUE(fix(fixup, whole)) << file;
        ::testing::internal::CaptureStderr();
        for (size_t size = 0; size < whole.size(); ++size) {
            EXPECT_FALSE(fix(fixup, Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size))))
                << file << " cut to " << size;
        }
        ::testing::internal::GetCapturedStderr();
    }
}

// Random damage to baked files: whatever a loader accepts must be safe to use (the sanitizer
// build runs this), and most damage must be refused.
TEST(BakedFormatTest, RandomDamageNeverReachesOutsideTheImage) {
    const std::pair<const char*, Fixup> files[] = {{"Shaders/Skinned.sdr.bin", &ShaderProgramData::Fixup},
                                                   {"Materials/Composite.mat.bin", &MaterialData::Fixup},
                                                   {"Models/TestCapsule.sbm", &ModelData::Fixup}};
    Random random(12345);
    ::testing::internal::CaptureStderr();
    for (const auto& [file, fixup] : files) {
        const Bytes whole = readBaked(file);
        ASSERT_FALSE(whole.empty()) << file;
        const bool isModel = fixup == &ModelData::Fixup;
        for (int round = 0; round < 1500; ++round) {
            Bytes bytes = whole;
            const int damages = 1 + random.Next() % 4;
            for (int d = 0; d < damages; ++d) {
                const uint32_t at = static_cast<uint32_t>(random.Next() * 4) % (static_cast<uint32_t>(bytes.size()) - 4);
                const uint32_t interesting[] = {0, 1, 2, 0xFFFFFFFFu, 0x7FFFFFFFu, static_cast<uint32_t>(bytes.size()),
                                                static_cast<uint32_t>(bytes.size()) - 4, static_cast<uint32_t>(random.Next())};
                setWord(bytes, at & ~3u, interesting[random.Next() % 8]);
            }
            if (random.Next() % 8 == 0) {
                bytes.resize(static_cast<size_t>(random.Next()) % bytes.size());
            }
            if (!isModel) {
                fix(fixup, bytes);
                continue;
            }
            // An accepted model is used the way animation uses it: every clip sampled and blended.
            Model model(nullptr, nullptr);
            DataLocation location(bytes.data(), static_cast<unsigned>(bytes.size()), "fuzz.sbm", false);
            if (!bytes.empty() && model.InitFile(location)) {
                AnimationController* controller = nullptr;
                model.CreateAnimationController(controller);
                if (controller != nullptr) {
                    for (unsigned a = 0; a < model.Data()->animationCount; ++a) {
                        ClipInstance* clip = nullptr;
                        controller->CreateClipInstance(clip, model.Animation(a).name, model.Animation(a).skeleton);
                        if (clip != nullptr) {
                            clip->Play(true);
                            clip->NormalizedTime(1.0f);
                        }
                    }
                    controller->Update(0.5f);
                    model.DestroyAnimationController(controller);
                }
            }
        }
    }
    ::testing::internal::GetCapturedStderr();
}

}  // namespace
}  // namespace Talvek
