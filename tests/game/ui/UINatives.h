// Calls the user interface's script natives by their registered names, as a script would:
// on a bare machine whose root table holds the world under "worldPtr_".
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game/framework/ScriptNativeRegistry.h"
#include "tests/game/physics/NativeMachine.h"

namespace Quillmoor::Testing {

// The native registered under the name (the last one of that name), or null.
inline SQFUNCTION NativeNamed(const std::string& name) {
    SQFUNCTION found = nullptr;
    for (const ScriptNativeRegistry::Entry& entry : ScriptNativeRegistry::Entries()) {
        if (entry.name == name) {
            found = entry.function;
        }
    }
    return found;
}

// Calls the named native with the pushed arguments; returns its result count.
inline SQInteger CallNative(NativeMachine& vm, const std::string& name,
                            const std::function<void(HSQUIRRELVM)>& push = [](HSQUIRRELVM) {}) {
    SQFUNCTION native = NativeNamed(name);
    EXPECT_NE(native, nullptr) << name << " is not registered";
    return native != nullptr ? vm.Call(native, push) : -1;
}

}  // namespace Quillmoor::Testing
