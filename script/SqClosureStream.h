// Compiled-closure streams: the form in which compiled scripts are stored and loaded.
//
// All numbers little-endian.
//   u16  tag 0xFAFA
//   u8[4] "TSQC"
//   u16  format version (kStreamVersion)
//   u8   size of a character (1), u8 size of an integer (4), u8 size of a float (4), u8 0
//   function                       the top level (it has no free variables)
//   u8[4] "TAIL"
// function:
//   u8[4] "FUNC"
//   string name, string source name          string: u32 length (at most 1 MiB), bytes
//   u16 parameters (`this` included), u16 parameters with defaults, u16 stack size,
//   u8 varargs (0 or 1), u8 0
//   u32 constant count, then per constant u8 kind (0 null, 1 integer i32, 2 float f32,
//       3 bool u8, 4 string) and its payload
//   u32 free-variable count, then per free variable u8 in-stack flag (0 or 1), u16 index
//   u32 instruction count, then the instructions (u32 each), then one u32 line per
//       instruction
//   u32 nested function count, then the nested functions
//
// The reader checks every count against its limit, reads the whole stream, then verifies
// every function (operands, jumps, stack sizes) before the closure is handed out.
#pragma once

#include <cstdint>

namespace Sq {

constexpr uint16_t kStreamVersion = 1;
constexpr uint32_t kMaxStreamString = 1u << 20;
constexpr uint32_t kMaxStreamInstructions = 1u << 20;
constexpr uint32_t kMaxStreamBytes = 64u << 20;

}  // namespace Sq
