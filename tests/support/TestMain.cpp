// Entry point of every test program.
// Mesa's software driver is pinned in memory before any test runs: it is unloaded
// at exit otherwise and its allocations show up as leaks of an unknown module.
#include <dlfcn.h>

#include <gtest/gtest.h>

namespace {

void pinMesaDriver() {
    const char* candidates[] = {
        "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
        "/usr/lib/dri/swrast_dri.so",
        "swrast_dri.so",
    };
    for (const char* path : candidates) {
        if (dlopen(path, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE) != nullptr) {
            return;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    pinMesaDriver();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
