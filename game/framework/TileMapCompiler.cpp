#include "game/framework/TileMapCompiler.h"

#include "engine/foundation/core/Log.h"
#include "engine/foundation/data/BakeHelper.h"
#include "engine/foundation/data/DataLocation.h"
#include "engine/foundation/data/FileSystem.h"
#include "game/framework/TileMap.h"
#include "game/framework/TileMapText.h"

namespace Quillmoor {

bool TileMapCompiler::Compile(Talvek::DataLocation& source, const std::string& output,
                              const std::string& /*options*/) {
    TileMap& map = TileMap::Instance();
    map.Unload();
    TileMapText text;
    if (!text.Parse(source) || !map.LoadText(text)) {
        map.Unload();
        return false;
    }
    const Talvek::BakedImage image = map.BakedCopy(output);
    map.Unload();
    if (image.Empty()) {
        Talvek::Log::Error("%s: the baked map could not be built", source.Identifier().c_str());
        return false;
    }
    return Talvek::FileSystem::WriteFile(output, image.Data(), image.Size());
}

}  // namespace Quillmoor
