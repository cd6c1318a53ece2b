// A bare script machine for calling one native as a script would: the world pointer in the
// root table under "worldPtr_", the native called with `this` and the given arguments.
#pragma once

#include <functional>

#include "script/squirrel.h"

namespace Quillmoor::Testing {

class NativeMachine {
public:
    explicit NativeMachine(void* world) : vm_(sq_open(512)) {
        sq_pushroottable(vm_);
        sq_pushstring(vm_, "worldPtr_", -1);
        sq_pushuserpointer(vm_, world);
        sq_newslot(vm_, -3, SQFalse);
        sq_pop(vm_, 1);
    }
    ~NativeMachine() { sq_close(vm_); }
    NativeMachine(const NativeMachine&) = delete;
    NativeMachine& operator=(const NativeMachine&) = delete;

    // Calls native with the arguments pushed by push; returns the native's result count.
    SQInteger Call(SQFUNCTION native, const std::function<void(HSQUIRRELVM)>& push) {
        const SQInteger top = sq_gettop(vm_);
        sq_pushroottable(vm_);
        push(vm_);
        const SQInteger results = native(vm_);
        sq_settop(vm_, top);
        return results;
    }

private:
    HSQUIRRELVM vm_;
};

}  // namespace Quillmoor::Testing
