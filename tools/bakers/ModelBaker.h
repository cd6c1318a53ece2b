// Bakes a model source (YAML: meshes given as generated shapes or as explicit triangles,
// each with its material path, and animations of the capsule's bone chain) into a ".sbm"
// image. A capsule mesh brings a skeleton of its bones; animations bend that chain.
#pragma once

#include "tools/bakers/ImageWriter.h"

namespace Talvek::Bake {

class BakeSource;

// Builds the image from an opened source; false (logged with file and key) on a source error.
bool BakeModel(const BakeSource& source, ImageWriter& image);

}  // namespace Talvek::Bake
