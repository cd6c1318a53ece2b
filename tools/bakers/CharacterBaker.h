// Bakes a character source (YAML: a tree of named bones, boxes, spheres and capsules bound
// rigidly to them, and clips as keyed bone rotations) into a ".sbm" model image: one skinned
// mesh, one skeleton and its animations. Used by one thread.
//
//   Character:
//     Material: Materials/Skinned.mat.bin
//     Bones:                                   # parents before children; the first is the root
//       - {Name: Hips, Position: [0, 0.9, 0]}  # rest position in the parent's frame
//       - {Name: Head, Parent: Hips, Position: [0, 0.6, 0]}
//     Parts:                                   # in the bone's frame at rest
//       - {Bone: Hips, Shape: Box, Size: [0.3, 0.2, 0.2], Centre: [0, 0, 0]}
//       - {Bone: Head, Shape: Sphere, Radius: 0.12}
//       - {Bone: Hips, Shape: Capsule, Radius: 0.07, From: [0, 0, 0], To: [0, -0.8, 0]}
//     Clips:
//       - Name: Nod
//         Frames: 21                           # frame count; keys lie on frames 0 .. Frames - 1
//         FPS: 30
//         Tracks:                              # bones without a track hold their rest pose
//           - Bone: Head
//             Keys: [0, 10, 20]
//             Rotations: [0, 0, 0, 20, 0, 0, 0, 0, 0]   # x, y, z degrees per key
//             Offsets: [0, 0, 0, 0, -0.05, 0, 0, 0, 0]  # optional, added to the rest position
#pragma once

#include "tools/bakers/ImageWriter.h"

namespace Talvek::Bake {

class BakeSource;

// Builds the image from an opened source; false (logged with file and key) on a source error.
bool BakeCharacter(const BakeSource& source, ImageWriter& image);

}  // namespace Talvek::Bake
