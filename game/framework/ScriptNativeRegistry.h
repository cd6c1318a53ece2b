// The process-wide list of script natives that the game's systems add while the game library
// loads: each source file that owns natives registers them from its static initialiser, in
// its declaration order, and every script machine binds the list, in order, after the
// built-in natives (a later binding of a name replaces an earlier one in that machine).
// Registration runs single-threaded before GameMain; afterwards the list is only read (on
// the update thread). Entries live until the library unloads.
#pragma once

#include <string>
#include <vector>

#include "script/squirrel.h"

namespace Quillmoor {

class ScriptNativeRegistry {
public:
    // A native: gets the calling machine (stack 1 is `this`, the arguments follow) and returns
    // the number of results it leaves (0 or 1), or the machine's suspend code.
    using Function = SQFUNCTION;

    struct Entry {
        std::string name;
        Function function = nullptr;
    };

    // Appends {name, function}; a name registered twice stays twice. Returns true, to
    // initialise a static marker of the registering file:
    //   const bool registered = ScriptNativeRegistry::Register("LevelChange", &levelChange);
    static bool Register(const std::string& name, Function function);
    // Every entry in registration order.
    static const std::vector<Entry>& Entries();

private:
    static std::vector<Entry>& entries_();
};

}  // namespace Quillmoor
