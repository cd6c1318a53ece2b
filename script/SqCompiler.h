// Compiles script source text into a function prototype of the machine's instruction set.
// Single pass, recursive descent; nesting is bounded so hostile text cannot exhaust the
// native stack. The result is checked by the verifier before it is returned.
#pragma once

#include <string>
#include <string_view>

#include "script/SqVM.h"

namespace Sq {

struct CompileError {
    std::string message;
    int32_t line = 0;
    int32_t column = 0;
};

// The top level of the script as a prototype (a collectable object of vm, not yet
// referenced by anything), or null with the error filled in.
Proto* Compile(SQVM* vm, std::string_view source, std::string_view sourceName, CompileError& error);

}  // namespace Sq
