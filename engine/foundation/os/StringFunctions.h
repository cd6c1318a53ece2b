// Small string functions exported with the platform layer.
#pragma once

#include <string>

namespace Talvek {

// A copy with every character lower-cased by the "C" locale's rules (bytes above 127 unchanged).
std::string SToLower(const std::string& text);

}  // namespace Talvek
