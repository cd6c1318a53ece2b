// Baked anim trees for the animation tests and benchmarks: YAML text through the anim-tree
// baker into the bytes of an ".atr.bin" image, and a model with a few two-joint animations
// for the trees to drive.
#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/foundation/data/DataLocation.h"
#include "tests/engine/animation/ModelFixture.h"
#include "tools/bakers/AnimTreeBaker.h"
#include "tools/bakers/BakeSource.h"
#include "tools/bakers/ImageWriter.h"

namespace Talvek::Test {

// The baked bytes of the source text; empty when the baker refuses it (logged).
inline std::vector<char> BakeAnimTreeText(const std::string& yaml) {
    static std::atomic<unsigned> serial{0};
    namespace fs = std::filesystem;
    const fs::path path = fs::temp_directory_path() /
                          ("talvek-animtree-" + std::to_string(getpid()) + "-" + std::to_string(serial++) + ".yml");
    std::ofstream(path) << yaml;
    Bake::BakeSource source;
    Bake::ImageWriter image;
    const bool baked = source.Open(path.string()) && Bake::BakeAnimTree(source, image);
    fs::remove(path);
    return baked ? image.Bytes() : std::vector<char>();
}

// A location borrowing the bytes under the name.
inline DataLocation TreeLocation(std::vector<char>& bytes, const std::string& name = "test.atr.bin") {
    return DataLocation(bytes.data(), static_cast<unsigned>(bytes.size()), name, false);
}

// One skeleton of two joints and the animations "A" to "D", each sliding joint 0 along x.
inline std::vector<char> MakeTreeModelImage() {
    std::vector<AnimationSpec> animations;
    for (const char* name : {"A", "B", "C", "D"}) {
        animations.push_back({name, 0, 30, 30, {Slide({0, 0, 0}, {29, 0, 0}, 29), Still({0, 1, 0})}});
    }
    return MakeModelImage({{{-1, 0}, {}}}, animations);
}

}  // namespace Talvek::Test
