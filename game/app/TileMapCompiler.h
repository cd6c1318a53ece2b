// Bakes a text tile map (".map" source) into the baked tile map the game loads: it reads the
// text into the process-wide tile map, measures the clearance of every sub-cell against the
// tile walls and the text's static obstacles in the process-wide physics world, and writes
// header and sections to the output. Both singletons are the game's own, so a compile must
// never run while a level is loaded; one compile at a time, on one thread.
#pragma once

#include <string>

#include "engine/foundation/data/ResourceCompiler.h"

namespace Quillmoor {

class TileMap;
struct TileMapText;

class TileMapCompiler : public Talvek::ResourceCompiler {
public:
    // A new compiler for the tool's descriptor.
    static Talvek::ResourceCompiler* Create() { return new TileMapCompiler(); }

    // Bakes the source into the output path (replaced whole, or left as it was on failure).
    // False with a log line naming the file and the fault for a missing or malformed source or
    // an output that cannot be written. The tile map is empty afterwards either way.
    [[nodiscard]] bool Compile(Talvek::DataLocation& source, const std::string& output,
                               const std::string& options) override;

private:
    // Puts the text's obstacles into the physics world, fills the map's clearance and clears
    // the physics world again.
    static void measureClearance_(TileMap& map, const TileMapText& text);
};

}  // namespace Quillmoor
