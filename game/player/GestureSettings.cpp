/*
 * Reads the gesture settings and the stroke templates they list from line-based text files. Load
 * reads the settings file, has ReadSettings fill the fields by line position and return the
 * template names, reports doubtful values, and then loads the templates one by one. Damaged
 * content is tolerated: numbers that cannot be read become 0, short files keep defaults for the
 * rest, and a template that cannot be read is skipped. Only a settings file that cannot be read
 * makes Load fail.
 */
#include "game/player/GestureSettings.h"

#include <cmath>
#include <cstdlib>

#include "engine/foundation/core/Log.h"
#include "engine/foundation/data/DataLocation.h"

namespace Quillmoor {
namespace {

// The text split into lines; "\r\n" ends a line like "\n".
class Lines {
public:
    // Keeps a reference, so the text must outlive this object.
    explicit Lines(const std::string& text) : text_(text) {}

    // Empty lines in the middle are returned, but a newline at the very end adds no further line:
    // "a\n\nb\n" gives "a", "" and "b".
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
        at_ = end + 1;
        return true;
    }

private:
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
    // Parsing stops at the first character that is not part of the number, so "0.05 distance"
    // reads as 0.05.
    const float value = std::strtof(line.c_str(), nullptr);
    return std::isfinite(value) ? value : 0.0f;
}

int firstInt(const std::string& line) { return static_cast<int>(std::strtol(line.c_str(), nullptr, 10)); }

// strtoul accepts a minus sign and wraps, so "-1" gives a value with every bit set.
unsigned firstUnsigned(const std::string& line) {
    return static_cast<unsigned>(std::strtoul(line.c_str(), nullptr, 10));
}

// A line that ends a "#Samples" section: shorter than 3 characters or a comment.
bool endsSection(const std::string& word) { return word.size() < 3 || word[0] == '#'; }

// No settings or template file needs more; a larger one is refused as damaged.
constexpr std::size_t MaxFileSize = 1u << 20;
// ReadSettings repeats this count as the literal 17 and as the length of its two tables; they must
// change together. The two word lines after the numbers make 19.
constexpr int NumberLines = 17;

// A line whose first number is really there (white space may come before it).
bool holdsNumber(const std::string& line) {
    char* end = nullptr;
    std::strtod(line.c_str(), &end);
    return end != line.c_str();
}

// Whatever of a settings file the reader cannot trust, said once with the file's name: a short
// file (read as far as it goes), a number line that holds no number, a value outside what the
// recogniser can work with, and a list that names no template.
void reportSettings(const std::string& text, const GestureSettings& read, std::size_t listed) {
    // The text is walked a second time because the parsed fields cannot tell a written 0 from a
    // line without a number. Nothing is corrected here, only logged.
    const char* file = GestureSettings::FILE_NAME;
    Lines lines(text);
    std::string line;
    int count = 0;
    for (; count < NumberLines + 2 && lines.Next(line); ++count) {
        if (count < NumberLines && !holdsNumber(line)) {
            Talvek::Log::Warning("%s: line %d holds no number; it reads as 0", file, count + 1);
        }
    }
    if (count < NumberLines + 2) {
        Talvek::Log::Warning("%s: the file ends after %d of its %d setting lines; the rest stay 0", file, count,
                             NumberLines + 2);
    }
    const struct {
        const char* name;
        bool good;
    } ranges[] = {
        {"the sample distance (line 1) is not above 0", read.sampleDistance > 0.0f},
        {"the minimum points (line 2) are not 2 to 100000", read.minimumPoints >= 2 && read.minimumPoints <= 100000},
        {"the error scale (line 5) is not above 0", read.errorScale > 0.0f},
        {"the head fraction (line 6) is not 0 to 1", read.headFraction >= 0.0f && read.headFraction <= 1.0f},
        {"the angles (lines 9 to 11) do not rise within 0 to 180 degrees",
         read.angleA >= 0.0f && read.angleA <= read.angleB && read.angleB <= read.angleC && read.angleC <= 180.0f},
        {"the exponent (line 13) is not above 0", read.exponent > 0.0f},
        {"the measure tolerance (line 15) is below 0", read.measureTolerance >= 0.0f},
    };
    for (const auto& range : ranges) {
        // An empty file has already been reported as short, so its zeros are not complained about
        // one by one.
        if (count > 0 && !range.good) {
            Talvek::Log::Warning("%s: %s; strokes may not be recognised", file, range.name);
        }
    }
    if (listed == 0) {
        Talvek::Log::Warning("%s: lists no template after \"#Samples\"; no stroke is recognised", file);
    }
}

// An empty file counts as found and returns an empty string with a warning, while a missing or
// oversized one clears found. A file of exactly 1048576 bytes is still accepted.
std::string readWhole(const std::string& path, bool& found) {
    Talvek::DataLocation file(path);
    found = !file.Invalid();
    if (found && file.Size() > MaxFileSize) {
        Talvek::Log::Error("%s: %u bytes, more than any gesture file needs (%zu); it is refused", path.c_str(),
                           file.Size(), MaxFileSize);
        found = false;
    }
    if (!found) {
        return std::string();
    }
    if (file.Size() == 0) {
        Talvek::Log::Warning("%s: the file is empty", path.c_str());
    }
    return std::string(file.Memory(), file.Size());
}

}  // namespace

std::vector<std::string> GestureSettings::ReadSettings(const std::string& text) {
    *this = GestureSettings();
    Lines lines(text);
    std::string line;
    // Entry i belongs to line i + 1. Exactly one of the two tables has a pointer at each index,
    // which lets the loop dereference the int entry whenever the float entry is null.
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
    // Load joins this directly to each name, so the file must write the closing separator itself.
    // Only the first word is taken, so a folder name with a space would be cut.
    templateFolder = firstWord(line);
    if (!lines.Next(line)) {
        return names;
    }
    word19 = firstWord(line) + " ";
    bool listing = false;
    while (lines.Next(line)) {
        const std::string word = firstWord(line);
        // The line that closes a section is used up, so a "#Samples" inside an open section ends
        // it instead of starting another. Names after a closed section are ignored until the next
        // "#Samples", and a name listed twice is returned twice.
        if (!listing) {
            listing = word == "#Samples";
        } else if (endsSection(word)) {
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
    // The index is tested before Next, so a seventh line is left for the loop below. A shorter
    // file keeps the defaults of the remaining fields.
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
        // Measures the whole line, unlike endsSection: the point "0 0" is three characters long,
        // but its first word is only one. A longer line of blanks is caught by the empty word.
        if (line.size() < 3 || word.empty() || word[0] == '#') {
            sampling = false;
            continue;
        }
        char* end = nullptr;
        const float x = std::strtof(line.c_str(), &end);
        // Continues where x stopped, so "0.5 -0.25" gives both coordinates and a lone "0.5" gives
        // y = 0.
        const float y = std::strtof(end, nullptr);
        // A point that is not finite would poison every distance; it reads as the origin.
        read.points.emplace_back(std::isfinite(x) ? x : 0.0f, std::isfinite(y) ? y : 0.0f);
    }
    return read;
}

// ReadSettings resets the whole object, templates included, so loading again does not pile them
// up. The result is true even when no template could be loaded.
bool GestureSettings::Load() {
    bool found = false;
    const std::string text = readWhole(FILE_NAME, found);
    if (!found) {
        Talvek::Log::Error("%s: cannot be read; gestures are not recognised", FILE_NAME);
        return false;
    }
    const std::vector<std::string> names = ReadSettings(text);
    reportSettings(text, *this, names.size());
    for (const std::string& name : names) {
        if (LoadTemplate(templateFolder + name)) {
            templates.back().name = name;
        } else {
            Talvek::Log::Warning("%s: its template \"%s\" cannot be read; it is skipped", FILE_NAME,
                                 (templateFolder + name).c_str());
        }
    }
    return true;
}

// On failure nothing is appended, so Load may name templates.back() only after success. A template
// with fewer than two points is kept and merely reported.
bool GestureSettings::LoadTemplate(const std::string& path) {
    bool found = false;
    const std::string text = readWhole(path, found);
    if (!found) {
        return false;
    }
    templates.push_back(ReadTemplate(text));
    if (templates.back().points.size() < 2) {
        Talvek::Log::Warning("%s: the template holds %zu points after \"#Samples\"; it never matches", path.c_str(),
                             templates.back().points.size());
    }
    return true;
}

}  // namespace Quillmoor
