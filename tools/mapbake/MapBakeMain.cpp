// mapbake <source.map> <output.map>
// Mounts the source's folder on the data search path, asks the game library for its compilers
// and runs its "TileMap" compiler over the source. Exit status 0 when the output was written,
// 1 when the source or the output failed (the reason on standard error, naming the file),
// 2 for a wrong command line.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/core/Log.h"
#include "engine/foundation/data/DataLocation.h"
#include "engine/foundation/data/ResourceCompiler.h"
#include "game/app/ContentPipeline.h"

namespace {

int bake(const std::string& sourcePath, const std::string& output) {
    const std::filesystem::path source(sourcePath);
    const std::string folder = source.has_parent_path() ? source.parent_path().string() : ".";
    if (!Talvek::DataLocation::AddLocation(folder)) {
        Talvek::Log::Error("%s: its folder cannot be read", sourcePath.c_str());
        return 1;
    }
    std::vector<Talvek::CompilerDescriptor> compilers;
    CPMain(&compilers);
    const Talvek::CompilerDescriptor* tileMaps = nullptr;
    for (const Talvek::CompilerDescriptor& descriptor : compilers) {
        if (descriptor.name == "TileMap" && descriptor.creator != nullptr) {
            tileMaps = &descriptor;
        }
    }
    if (tileMaps == nullptr) {
        Talvek::Log::Error("%s: the game library offers no TileMap compiler", sourcePath.c_str());
        return 1;
    }
    const Talvek::DataLocation mounted(source.filename().string());
    if (mounted.Invalid()) {
        Talvek::Log::Error("%s: no such file", sourcePath.c_str());
        return 1;
    }
    // The compiler's messages name the source as it was given, not by its name in the mount.
    Talvek::DataLocation named(mounted.Memory(), mounted.Size(), sourcePath, false);
    const std::unique_ptr<Talvek::ResourceCompiler> compiler(tileMaps->creator());
    return compiler->Compile(named, output, "") ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: mapbake <source.map> <output.map>\n");
        return 2;
    }
    if (!Talvek::DataLocation::Init()) {
        return 1;
    }
    const int status = bake(argv[1], argv[2]);
    Talvek::DataLocation::Deinit();
    return status;
}
