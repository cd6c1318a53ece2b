/*
 * Reads the settings and template texts, in which the first lines are known by their position and
 * the rest by a "#Samples" heading. Load resets every value through ReadSettings, which returns
 * the listed names, and then appends a template per name through LoadTemplate; the reset would
 * drop templates loaded before it. Short texts leave the remaining values at their defaults, and a
 * template file that cannot be read is left out while the others still load.
 */
#include "game/gestures/GestureSettings.h"

#include <cmath>
#include <cstdlib>

#include "engine/foundation/data/DataLocation.h"

namespace Quillmoor {
namespace {

// The text split into lines; "\r\n" ends a line like "\n".
class Lines {
public:
    explicit Lines(const std::string& text) : text_(text) {}

    bool Next(std::string& line) {
        if (at_ >= text_.size()) {
            return false;
        }
        size_t end = text_.find('\n', at_);
        if (end == std::string::npos) {
            end = text_.size();
        }
        line.assign(text_, at_, end - at_);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // One past the newline or past the end of the text; a final newline therefore adds no
        // empty line.
        at_ = end + 1;
        return true;
    }

private:
    // Held by reference, so the text has to outlive the reader.
    const std::string& text_;
    size_t at_ = 0;
};

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string firstWord(const std::string& line) {
    size_t start = 0;
    while (start < line.size() && blank(line[start])) {
        ++start;
    }
    size_t end = start;
    while (end < line.size() && !blank(line[end])) {
        ++end;
    }
    return line.substr(start, end - start);
}

// The line's first number; a line that does not begin with one, or whose number is not
// finite, reads as 0.
float firstFloat(const std::string& line) {
    const float value = std::strtof(line.c_str(), nullptr);
    return std::isfinite(value) ? value : 0.0f;
}

int firstInt(const std::string& line) { return static_cast<int>(std::strtol(line.c_str(), nullptr, 10)); }

unsigned firstUnsigned(const std::string& line) {
    return static_cast<unsigned>(std::strtoul(line.c_str(), nullptr, 10));
}

// A line that ends a "#Samples" section: shorter than 3 characters or a comment.
bool endsSection(const std::string& word) { return word.size() < 3 || word[0] == '#'; }

std::string readWhole(const std::string& path, bool& found) {
    Talvek::DataLocation file(path);
    found = !file.Invalid();
    // Built from the size, so a zero byte does not cut the text; found tells an empty file from an
    // unreadable one.
    return found ? std::string(file.Memory(), file.Size()) : std::string();
}

}  // namespace

std::vector<std::string> GestureSettings::ReadSettings(const std::string& text) {
    *this = GestureSettings();
    Lines lines(text);
    std::string line;
    // Entry i of both tables stands for line i + 1, and exactly one of the two is non-null. The
    // loop below relies on that when it writes the int after finding no float.
    float* const floats[] = {&sampleDistance, nullptr, nullptr, &errorFloor, &errorScale, &headFraction,
                             &closureDistance, &straightnessRatio, &angleA, &angleB, &angleC,
                             &measureThreshold, &exponent, &unused14, &measureTolerance, nullptr, &unused17};
    int* const ints[] = {nullptr, &minimumPoints, &unused3, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &unused16, nullptr};
    std::vector<std::string> names;
    for (int i = 0; i < 17; ++i) {
        if (!lines.Next(line)) {
            return names;
        }
        if (floats[i] != nullptr) {
            *floats[i] = firstFloat(line);
        } else {
            *ints[i] = firstInt(line);
        }
    }
    if (!lines.Next(line)) {
        return names;
    }
    templateFolder = firstWord(line);
    if (!lines.Next(line)) {
        return names;
    }
    word19 = firstWord(line) + " ";
    bool listing = false;
    while (lines.Next(line)) {
        const std::string word = firstWord(line);
        if (!listing) {
            listing = word == "#Samples";
        } else if (endsSection(word)) {
            // A "#Samples" line met while listing also ends up here: it closes the section and
            // does not open another.
            listing = false;
        } else {
            names.push_back(word);
        }
    }
    return names;
}

GestureTemplate GestureSettings::ReadTemplate(const std::string& text) {
    GestureTemplate read;
    Lines lines(text);
    std::string line;
    // The count is tested first, so a seventh line is not consumed here.
    for (int i = 0; i < 6 && lines.Next(line); ++i) {
        switch (i) {
        case 0: read.kind = firstInt(line); break;
        case 1: read.divisor = firstFloat(line); break;
        case 2: read.measureA = firstFloat(line); break;
        case 3: read.measureB = firstFloat(line); break;
        case 4: read.closed = firstInt(line); break;
        default: read.kindMask = firstUnsigned(line); break;
        }
    }
    bool sampling = false;
    while (lines.Next(line)) {
        const std::string word = firstWord(line);
        if (!sampling) {
            sampling = word == "#Samples";
            continue;
        }
        // Measures the whole line and not its first word: the point "0 1" begins with a word of
        // one character but is three characters long.
        if (line.size() < 3 || word.empty() || word[0] == '#') {
            sampling = false;
            continue;
        }
        char* end = nullptr;
        const float x = std::strtof(line.c_str(), &end);
        // Goes on where x ended. A line with no number becomes the point (0, 0), and one with a
        // single number gets y = 0.
        const float y = std::strtof(end, nullptr);
        // A point that is not finite would poison every distance; it reads as the origin.
        read.points.emplace_back(std::isfinite(x) ? x : 0.0f, std::isfinite(y) ? y : 0.0f);
    }
    return read;
}

bool GestureSettings::Load() {
    bool found = false;
    const std::string text = readWhole(FILE_NAME, found);
    if (!found) {
        return false;
    }
    for (const std::string& name : ReadSettings(text)) {
        // Folder and name are joined as they stand, so the folder has to bring its own separator.
        // The name is set only after a successful load, as the last template would otherwise be an
        // earlier one or none.
        if (LoadTemplate(templateFolder + name)) {
            templates.back().name = name;
        }
    }
    return true;
}

bool GestureSettings::LoadTemplate(const std::string& path) {
    bool found = false;
    const std::string text = readWhole(path, found);
    if (!found) {
        return false;
    }
    templates.push_back(ReadTemplate(text));
    return true;
}

}  // namespace Quillmoor
