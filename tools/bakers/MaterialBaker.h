// Bakes a material source (YAML: passes with a shader program path, optional raster, depth
// and blend settings, and samplers with an optional texture) into a ".mat.bin" image. States
// are written by name ("Back", "SrcAlpha", "LessEqual") or as the device enumeration numbers.
#pragma once

#include "tools/bakers/ImageWriter.h"

namespace Talvek::Bake {

class BakeSource;

// Builds the image from an opened source; false (logged with file and key) on a source error.
bool BakeMaterial(const BakeSource& source, ImageWriter& image);

}  // namespace Talvek::Bake
