// Checks a function prototype (and its nested functions) before any machine runs it:
// every operand in range, every jump inside the function, every register below the
// function's stack size, the last instruction a return. The interpreter relies on this and
// does no such checks itself.
#pragma once

#include <string>

#include "script/SqObjects.h"

namespace Sq {

constexpr int kMaxProtoDepth = 100;

// True when p is safe to run; otherwise false with the fault in error.
bool VerifyProto(const Proto* p, std::string& error);

}  // namespace Sq
