// Helpers shared by the script library tests: a machine with the math library, and a
// runner that compiles a source text, calls its top level with the root table as `this`
// and reports the result as text (or the error and its line).
#pragma once

#include <string>

#include "script/squirrel.h"

namespace ScriptTest {

struct Outcome {
    bool ok = false;
    std::string value;   // the result converted to a string, when ok
    std::string error;   // the error message otherwise
    int line = 0;        // where the error arose
};

// A machine whose root table holds the math library.
HSQUIRRELVM OpenMachine();
// Compiles and runs source on the machine; the stack is left as it was.
Outcome Run(HSQUIRRELVM v, const std::string& source);
// The same on a fresh machine.
Outcome Run(const std::string& source);
// The text form of the value at idx.
std::string ValueText(HSQUIRRELVM v, SQInteger idx);

// A compiled-closure stream in memory.
std::string CompileToStream(const std::string& source);
// Reads a stream; pushes the closure on success.
SQRESULT ReadStream(HSQUIRRELVM v, const std::string& bytes);

}  // namespace ScriptTest
