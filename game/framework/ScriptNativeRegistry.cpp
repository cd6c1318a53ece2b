#include "game/framework/ScriptNativeRegistry.h"

namespace Quillmoor {

// Made by the first registration, whichever file's initialiser runs first, and freed with
// the library's other statics at exit.
std::vector<ScriptNativeRegistry::Entry>& ScriptNativeRegistry::entries_() {
    static std::vector<Entry> entries;
    return entries;
}

bool ScriptNativeRegistry::Register(const std::string& name, Function function) {
    entries_().push_back(Entry{name, function});
    return true;
}

const std::vector<ScriptNativeRegistry::Entry>& ScriptNativeRegistry::Entries() { return entries_(); }

}  // namespace Quillmoor
