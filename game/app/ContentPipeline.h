// The game library's entry for content-pipeline tools: the compilers it offers for the game's
// source files. Called once by the tool on its own thread, before any compile.
#pragma once

#include <vector>

#include "engine/foundation/data/ResourceCompiler.h"

extern "C" {

// Registers the game's component types as the game does at start-up (compilers build the
// game's own objects) and appends the tile-map compiler's descriptor: "TileMap", for sources
// with the extension "map" or "MAP".
void CPMain(std::vector<Talvek::CompilerDescriptor>* compilers);

}
