// The reading side of the settings file "Settings.yml": the file parsed into its "Settings"
// object, and the two readers every key goes through, which check a value before it is used
// and warn by the file's name and the key, so no text in the file can keep the game from
// starting. A file too large to be settings, or one that does not parse, reads as an empty
// object and its text is kept for the next save to leave beside the new file.
// Owned by the Game (one, read again at each LoadSettings); main thread only.
#pragma once

#include <memory>
#include <string>

#include "engine/foundation/data/DataFileIOYAML.h"

namespace Talvek {

class DataLocation;
class FileObjectSubNode;

class SettingsFile {
public:
    // More than any settings file needs.
    static constexpr unsigned MaxSize = 1u << 20;

    SettingsFile();
    SettingsFile(const SettingsFile&) = delete;
    SettingsFile& operator=(const SettingsFile&) = delete;
    ~SettingsFile();

    // Parses the file into Root. A missing file gives the empty object; one over MaxSize or
    // one that does not parse gives it too, with a warning naming the file, and its text (the
    // first MaxSize bytes of a large one) is kept as UnparsedText.
    void Read(const DataLocation& file);
    // The object read; empty when the file was missing or refused.
    FileObjectSubNode& Root() const { return *reader_->Root(); }
    // The file being or last read, as warnings name it: its real path where there is one.
    const std::string& Name() const { return name_; }

    // Reads one number: a missing key leaves `value`; text that is not wholly a number in
    // [low, high] (0 also allowed when zeroAllowed) sets `fallback` with one warning naming
    // the file, the key and what is used instead (fallbackText, else the fallback's number).
    // False after such a fault.
    bool Number(const FileObjectSubNode& settings, const char* key, float& value, float fallback, float low,
                float high, bool zeroAllowed = false, const char* fallbackText = nullptr) const;
    // Reads one flag, "true" or "false" in any casing; a missing key gives `fallback`, and so
    // does any other text, with one warning naming the file, the key and the flag used.
    bool Flag(const FileObjectSubNode& settings, const char* key, bool fallback) const;

    // The text of a file that was refused, to keep at the next save; empty when none is due.
    bool Unparsed() const { return unparsed_; }
    const std::string& UnparsedText() const { return unparsedText_; }
    // The refused text has been kept: the next save need not keep it again.
    void UnparsedKept();

private:
    std::unique_ptr<DataFileIOYAML> reader_;
    std::string name_;
    std::string unparsedText_;
    bool unparsed_ = false;
};

}  // namespace Talvek
