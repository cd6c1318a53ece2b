// Bakes a model source (YAML: meshes given as generated shapes or as explicit triangles,
// each with its material path, and animations of the capsule's bone chain) into a ".sbm"
// image. A capsule mesh brings a skeleton of its bones; animations bend that chain.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/foundation/math/Vector3.h"
#include "engine/foundation/math/Vector4.h"
#include "tools/bakers/ImageWriter.h"

namespace Talvek::Bake {

class BakeSource;
struct MeshGeometry;

// A run of records: how many and the offset of the first.
struct Table {
    uint32_t count = 0;
    uint32_t offset = 0;
};

// Builds the image from an opened source; false (logged with file and key) on a source error.
bool BakeModel(const BakeSource& source, ImageWriter& image);

// Record writers the model kinds share. Each fills the record at its offset in the image.
// A mesh record's counts and arrays (name, flags, material, skeleton and skin are the caller's).
void WriteMeshGeometry(ImageWriter& image, uint32_t record, const MeshGeometry& geometry);
// One bone's key track: key frames, translations and rotations of equal length, unit scales.
void WriteTrack(ImageWriter& image, uint32_t record, uint32_t joint, const std::vector<uint32_t>& frames,
                const std::vector<Vector3>& translations, const std::vector<Vector4>& rotations);
// A clip record over its table of tracks (one per bone).
void WriteClipHeader(ImageWriter& image, uint32_t record, const std::string& name, uint32_t skeleton, uint32_t frames,
                     uint32_t fps, uint32_t tracks, uint32_t trackTable);
// The model record: its three tables and the rest-pose bounds.
void WriteModelHeader(ImageWriter& image, uint32_t header, Table meshes, Table skeletons, Table animations,
                      const Vector3& low, const Vector3& high);

}  // namespace Talvek::Bake
