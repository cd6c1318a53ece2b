/*
 * Registers math functions in a script table and supplies the random numbers behind them. A native
 * reads its arguments, if it takes any, from the machine's stack above apiBase, where slot 0 is
 * `this`, and returns how many results it pushed. The random natives use the two host callbacks
 * where set, else the built-in generator, whose seed is one process-wide atomic shared by every
 * machine.
 */
#include <atomic>
#include <cmath>

#include "script/SqVM.h"
#include "script/sqstdmath.h"

namespace {

using namespace Sq;

std::atomic<uint32_t> gSeed{1};
SQRANDOMFUNCTION gRandom = nullptr;
SQSEEDFUNCTION gSeedFunction = nullptr;

// A missing argument reads as null and so raises the same error as one of the wrong type; the
// bound check keeps the read below top.
float floatArg(SQVM* v, uint32_t k) {
    const uint32_t n = v->top - v->apiBase;
    const Value a = k < n ? v->stack[v->apiBase + k] : Value();
    if (!a.IsNumber()) {
        Raise(v, "number expected, got %s", TypeName(a.type));
    }
    return a.AsFloat();
}

SQInteger pushFloat(SQVM* v, double x) {
    Push(v, Value::Flt(float(x)));
    return 1;
}

// x is widened to double, so the function works in double and its result is rounded to float in
// pushFloat. Input outside a function's domain raises nothing: sqrt(-1) pushes NaN.
#define SQ_MATH1(name, expr)                    \
    SQInteger math_##name(HSQUIRRELVM v) {      \
        const double x = floatArg(v, 1);        \
        return pushFloat(v, expr);              \
    }
SQ_MATH1(sqrt, std::sqrt(x))
SQ_MATH1(sin, std::sin(x))
SQ_MATH1(cos, std::cos(x))
SQ_MATH1(tan, std::tan(x))
SQ_MATH1(asin, std::asin(x))
SQ_MATH1(acos, std::acos(x))
SQ_MATH1(atan, std::atan(x))
SQ_MATH1(log, std::log(x))
SQ_MATH1(log10, std::log10(x))
SQ_MATH1(floor, std::floor(x))
SQ_MATH1(ceil, std::ceil(x))
SQ_MATH1(exp, std::exp(x))
SQ_MATH1(fabs, std::fabs(x))
#undef SQ_MATH1

SQInteger math_atan2(HSQUIRRELVM v) { return pushFloat(v, std::atan2(double(floatArg(v, 1)), double(floatArg(v, 2)))); }
SQInteger math_pow(HSQUIRRELVM v) { return pushFloat(v, std::pow(double(floatArg(v, 1)), double(floatArg(v, 2)))); }

SQInteger math_abs(HSQUIRRELVM v) {
    const Value a = v->top - v->apiBase > 1 ? v->stack[v->apiBase + 1] : Value();
    if (a.type == T::Integer) {
        // Negating as unsigned avoids signed overflow: -5 gives 5, while -2147483648 wraps to
        // itself.
        Push(v, Value::Int(a.i < 0 ? int32_t(0u - uint32_t(a.i)) : a.i));
        return 1;
    }
    const float f = floatArg(v, 1);
    Push(v, Value::Int(ToInteger(std::fabs(f))));
    return 1;
}

SQInteger math_rand(HSQUIRRELVM v) {
    Push(v, Value::Int(gRandom ? gRandom() : sqstd_rand()));
    return 1;
}

SQInteger math_srand(HSQUIRRELVM v) {
    const Value a = v->top - v->apiBase > 1 ? v->stack[v->apiBase + 1] : Value();
    uint32_t seed = a.type == T::Integer ? uint32_t(a.i) : uint32_t(ToInteger(floatArg(v, 1)));
    if (gSeedFunction) {
        gSeedFunction(seed);
    } else {
        sqstd_srand(seed);
    }
    return 0;
}

struct MathFunction {
    const char* name;
    SQFUNCTION fn;
    SQInteger nparams;
};

// nparams counts `this`, so a function of one argument has 2.
const MathFunction kFunctions[] = {
    {"sqrt", math_sqrt, 2}, {"sin", math_sin, 2}, {"cos", math_cos, 2}, {"tan", math_tan, 2},
    {"asin", math_asin, 2}, {"acos", math_acos, 2}, {"atan", math_atan, 2}, {"atan2", math_atan2, 3},
    {"log", math_log, 2}, {"log10", math_log10, 2}, {"pow", math_pow, 3}, {"floor", math_floor, 2},
    {"ceil", math_ceil, 2}, {"exp", math_exp, 2}, {"fabs", math_fabs, 2}, {"abs", math_abs, 2},
    {"rand", math_rand, 1}, {"srand", math_srand, 2},
};

}  // namespace

extern "C" {

SQInteger sqstd_rand(void) {
    // compare_exchange_weak reloads s when another thread got in first, so each draw takes its own
    // step of the sequence. From seed 1, next is 2745024, and the 15 bits from bit 16 up give 41.
    uint32_t s = gSeed.load(std::memory_order_relaxed);
    uint32_t next;
    do {
        next = s * 214013u + 2531011u;
    } while (!gSeed.compare_exchange_weak(s, next, std::memory_order_relaxed));
    return SQInteger((next >> 16) & 0x7FFF);
}

void sqstd_srand(SQUnsignedInteger seed) { gSeed.store(seed, std::memory_order_relaxed); }

void sqstd_setrandomsource(SQRANDOMFUNCTION randomFunction, SQSEEDFUNCTION seedFunction) {
    gRandom = randomFunction;
    gSeedFunction = seedFunction;
}

SQRESULT sqstd_register_mathlib(HSQUIRRELVM v) {
    if (sq_gettype(v, -1) != OT_TABLE) {
        return sq_throwerror(v, "sqstd_register_mathlib: table expected on top of the stack");
    }
    for (const MathFunction& f : kFunctions) {
        sq_pushstring(v, f.name, -1);
        sq_newclosure(v, f.fn, 0);
        sq_setparamscheck(v, f.nparams, nullptr);
        // With the name and the closure pushed, the table sits at -3; sq_newslot pops both, so the
        // next round finds it on top again.
        if (SQ_FAILED(sq_newslot(v, -3, SQFalse))) {
            return SQ_ERROR;
        }
    }
    sq_pushstring(v, "PI", -1);
    sq_pushfloat(v, 3.14159265358979323846f);
    sq_newslot(v, -3, SQFalse);
    sq_pushstring(v, "RAND_MAX", -1);
    sq_pushinteger(v, SQSTD_RAND_MAX);
    sq_newslot(v, -3, SQFalse);
    return SQ_OK;
}

}  // extern "C"
