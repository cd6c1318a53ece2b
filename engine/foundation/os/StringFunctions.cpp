#include "engine/foundation/os/StringFunctions.h"

namespace Talvek {

std::string SToLower(const std::string& text) {
    // The "C" locale's rule, written out so that the process locale cannot change it.
    std::string lower = text;
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

}  // namespace Talvek
