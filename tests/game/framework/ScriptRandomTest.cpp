#include <gtest/gtest.h>

#include <cstring>

#include "engine/foundation/math/Random.h"
#include "script/sqstdmath.h"
#include "script/squirrel.h"

namespace Quillmoor {
namespace {

// Runs a script's top level with the math library and returns its integer result.
SQInteger runScript(const char* source) {
    HSQUIRRELVM v = sq_open(1024);
    sq_pushroottable(v);
    sqstd_register_mathlib(v);
    sq_pop(v, 1);
    SQInteger result = -1;
    if (SQ_SUCCEEDED(sq_compilebuffer(v, source, static_cast<SQInteger>(std::strlen(source)), "test", SQFalse))) {
        sq_pushroottable(v);
        if (SQ_SUCCEEDED(sq_call(v, 1, SQTrue, SQFalse))) {
            sq_getinteger(v, -1, &result);
        }
    }
    sq_close(v);
    return result;
}

TEST(ScriptRandomTest, ScriptsAndTheEngineDrawFromOneSequence) {
    Talvek::Random& shared = Talvek::Random::Shared();
    shared.Seed(7);
    const int first = shared.Next();
    const int second = shared.Next();

    // The script seeds and draws the engine's generator; the engine then goes on from there.
    EXPECT_EQ(runScript("srand(7); return rand()"), first);
    EXPECT_EQ(shared.Next(), second);
}

}  // namespace
}  // namespace Quillmoor
