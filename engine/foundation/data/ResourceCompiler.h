// The interface between a content-pipeline tool and the compilers a game library offers it.
// The tool calls the library's CPMain with its list of CompilerDescriptor; the library appends
// one descriptor per kind of source it compiles, and the tool makes a compiler through the
// descriptor's creator for each file it bakes. The engine library holds no code of these:
// the tool and the game share one runtime, so the strings and vectors pass as they are.
// A compiler object is owned by whoever called the creator; it holds no state between
// compiles and is used by one thread at a time.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace Talvek {

class DataLocation;

class ResourceCompiler {
public:
    virtual ~ResourceCompiler() = default;
    // Compiles the source into the file at the real output path; the options are for
    // compilers that take any. False (logged with the file and the fault) when nothing usable
    // was written.
    [[nodiscard]] virtual bool Compile(DataLocation& source, const std::string& output, const std::string& options) = 0;
};

struct CompilerDescriptor {
    std::string name;
    // A new compiler of this kind, owned by the caller.
    ResourceCompiler* (*creator)() = nullptr;
    // Source extensions, each in its lower- and upper-case spelling.
    std::vector<std::pair<std::string, std::string>> extensions;
};

}  // namespace Talvek
