// Bakes a shader program source (YAML: the two GLSL files, the buffer each stage binds and
// the constant buffers with their constants) into a ".sdr.bin" image. Each buffer must be
// laid out as a std140 uniform block declares it, so the packed bytes the engine writes are
// the bytes the shaders read: the baker refuses a constant at an offset std140 would move.
#pragma once

#include <string>

#include "tools/bakers/ImageWriter.h"

namespace Talvek::Bake {

class BakeSource;

// Builds the image from an opened source; false (logged with file and key) on a source error.
bool BakeShaderProgram(const BakeSource& source, ImageWriter& image);

}  // namespace Talvek::Bake
