// The gesture-template baker: a readable "<name>.gesture.yml" (under "GestureTemplate": kind,
// divisor, closed, kind mask and the shape's raw points) into the template text the gesture
// recogniser reads. The raw polyline is resampled evenly, then normalised and measured by the recogniser's own steps
// under the settings "Settings.mwv" of the source folder's parent, so a template lies in the
// very frame a drawn stroke ends up in. Used by one thread.
#pragma once

#include <string>

#include "tools/bakers/BakeSource.h"

namespace Talvek::Bake {

// Writes the template text into out; false (logged, naming the file and the key) for a bad
// source, unreadable settings, or points whose closure disagrees with "Closed".
bool BakeGestureTemplate(const BakeSource& source, std::string& out);

}  // namespace Talvek::Bake
