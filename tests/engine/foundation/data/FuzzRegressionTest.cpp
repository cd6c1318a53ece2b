#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/foundation/core/Log.h"
#include "fuzz/AnimTreeFuzzBody.h"
#include "fuzz/ConceptFuzzBody.h"
#include "fuzz/DDSFuzzBody.h"
#include "fuzz/DataFuzzBodies.h"
#include "fuzz/FontFuzzBody.h"
#include "fuzz/ResourceFuzzBodies.h"
#include "fuzz/SettingsFuzzBody.h"
#include "fuzz/WorldFuzzBody.h"
#include "tests/support/TestPaths.h"

namespace Talvek {
namespace {

// Replays every input the fuzzers kept (crashes once found, seeds) through the same code the
// fuzz targets run; a fault shows as a crash or a sanitizer report.
void replay(const char* target, void (*body)(const uint8_t*, size_t)) {
    namespace fs = std::filesystem;
    const fs::path root = fs::path(Test::SourceDir()) / "fuzz";
    size_t count = 0;
    for (const char* folder : {"regressions", "seeds"}) {
        const fs::path dir = root / folder / target;
        if (!fs::is_directory(dir)) {
            continue;
        }
        for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
            std::ifstream file(entry.path(), std::ios::binary);
            const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            SCOPED_TRACE(entry.path().string());
            body(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
            ++count;
        }
    }
    EXPECT_GT(count, 0u) << "no inputs under " << root.string();
}

TEST(FuzzRegressionTest, KeptInputsRunCleanThroughEveryReaderAndTheFixup) {
    replay("Yaml", &Fuzz::FuzzYaml);
    replay("Json", &Fuzz::FuzzJson);
    replay("Xml", &Fuzz::FuzzXml);
    replay("Baked", &Fuzz::FuzzBaked);
    replay("ShaderProgram", &Fuzz::FuzzShaderProgram);
    replay("Material", &Fuzz::FuzzMaterial);
    replay("Model", &Fuzz::FuzzModel);
    replay("AnimTree", &Fuzz::FuzzAnimTree);
    replay("DDS", &Fuzz::FuzzDDS);
    replay("Concept", &Fuzz::FuzzConcept);
    replay("World", &Fuzz::FuzzWorld);
    replay("Font", &Fuzz::FuzzFont);
    replay("Settings", &Fuzz::FuzzSettings);
}

}  // namespace
}  // namespace Talvek
