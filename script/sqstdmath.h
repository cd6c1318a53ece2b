// The standard math library of the script language: registers sqrt, sin, cos, tan, asin,
// acos, atan, atan2, log, log10, pow, floor, ceil, exp, fabs, abs, rand, srand and the
// constants PI and RAND_MAX into the table on top of the stack.
//
// rand/srand use a 15-bit linear congruential generator (s = s * 214013 + 2531011,
// r = (s >> 16) & 0x7FFF, RAND_MAX 32767), seeded with 1 until srand is called. A host
// that has its own generator of that kind routes rand/srand to it with
// sqstd_setrandomsource, so scripts and host draw from one sequence.
#pragma once

#include "script/squirrel.h"

#define SQSTD_RAND_MAX 32767

// The next value 0..32767 of the host's generator.
typedef SQInteger (*SQRANDOMFUNCTION)(void);
// Reseeds the host's generator.
typedef void (*SQSEEDFUNCTION)(SQUnsignedInteger seed);

extern "C" {

// Fails when the value on top of the stack is not a table.
SQRESULT sqstd_register_mathlib(HSQUIRRELVM v);

// Routes rand/srand of every machine to these functions; passing nulls restores the
// library's own generator. Set it before machines run (not synchronised with them).
void sqstd_setrandomsource(SQRANDOMFUNCTION randomFunction, SQSEEDFUNCTION seedFunction);

// The library's own generator, usable directly (thread-safe).
SQInteger sqstd_rand(void);
void sqstd_srand(SQUnsignedInteger seed);

}  // extern "C"
