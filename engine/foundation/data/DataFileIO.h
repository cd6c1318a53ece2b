// The reader and writer of one data-tree document in a text format (YAML, JSON or XML).
// It owns the document's root object; Read fills it from a data location, AsString and Write
// turn it back into text. One object holds one document at a time and is used by one thread.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "engine/foundation/data/FileSubNode.h"

namespace Talvek {

class DataLocation;

class DataFileIO {
public:
    // Bit 0 of the flags: a document has been read into this object.
    static constexpr uint8_t ReadFlag = 0x01;
    // Deeper nesting than this is refused when reading, so no document can exhaust the stack.
    static constexpr unsigned MaxDepth = 512;

    DataFileIO();
    DataFileIO(const DataFileIO&) = delete;
    DataFileIO& operator=(const DataFileIO&) = delete;
    virtual ~DataFileIO();

    // Parses the location's bytes; true when the root now holds the document. False (logged
    // with the file's name and the fault, except for an invalid location) leaves the root as
    // it was, or empty when a document had been read before.
    [[nodiscard]] virtual bool Read(const DataLocation& location) = 0;
    // Writes the document's text to the stream.
    virtual void Write(std::ostream& stream);
    // Writes the document's text to a real file path (created or truncated); a file that
    // cannot be opened is left alone and logged.
    virtual void Write(const std::string& path) = 0;
    // The whole document as text; empty when there is no root.
    virtual std::string AsString() = 0;

    // The document's tree (the caller may change it in place); null after Close.
    FileObjectSubNode* Root() const { return root_; }
    // Replaces the root's content by a deep copy of the node (the caller keeps its node).
    void Root(const FileObjectSubNode* node);
    uint8_t Flags() const { return flags_; }
    void Flags(uint8_t flags) { flags_ = flags; }
    // Deletes the root; Read builds a new one.
    void Close();

protected:
    // The start of every Read: false for an invalid location; otherwise a fresh root when a
    // document was read before (or after Close).
    bool beginRead_(const DataLocation& location);
    // The end of a successful Read: the root takes over the parsed top node.
    bool finishRead_(FileObjectSubNode&& parsed);
    // Opens the real path and writes the text; logs when the file cannot be opened.
    static void writeFile_(const std::string& path, const std::string& text);

private:
    FileObjectSubNode* root_;
    uint8_t flags_ = 0;
};

}  // namespace Talvek
