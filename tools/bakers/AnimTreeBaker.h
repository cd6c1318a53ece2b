// Bakes an animation-tree source (YAML: the root node under "AnimTree", each node with its
// Name, Kind and Children; clips with Animation, Play, Loop, StopAtZero and FPS; transitions
// with Duration and InitialChild) into an ".atr.bin" image: the header, then each node's
// kind data and its run of child records.
#pragma once

#include "tools/bakers/ImageWriter.h"

namespace Talvek::Bake {

class BakeSource;

// Builds the image from an opened source; false (logged with file and key) on a source error.
bool BakeAnimTree(const BakeSource& source, ImageWriter& image);

}  // namespace Talvek::Bake
