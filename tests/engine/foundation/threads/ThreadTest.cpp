#include <gtest/gtest.h>

#include "engine/foundation/threads/Semaphore.h"
#include "engine/foundation/threads/Thread.h"

namespace Talvek {
namespace {

struct GatedEntry {
    Semaphore gate{0, 1};
    int Run(void* param) {
        gate.Acquire();
        return *static_cast<int*>(param) * 2;
    }
};

TEST(ThreadTest, JoinReturnsEntryResultAndReturnValWaitsForIt) {
    GatedEntry entry;
    int param = 21;
    Thread thread;
    thread.EntryPoint(DelegateEx<void*, int>::FromMethod<GatedEntry, &GatedEntry::Run>(&entry));
    thread.Param(&param);
    thread.Run();
    EXPECT_TRUE(thread.Running());
    EXPECT_EQ(thread.ReturnVal(), static_cast<int>(0x80000000u));
    entry.gate.Release();
    EXPECT_EQ(thread.Join(), 42);
    EXPECT_FALSE(thread.Running());
    EXPECT_EQ(thread.ReturnVal(), 42);

    // A second run of the same thread, and a thread with no entry point, which returns 0.
    param = 5;
    entry.gate.Release();
    thread.Run();
    EXPECT_EQ(thread.Join(), 10);
    Thread empty;
    empty.Run();
    EXPECT_EQ(empty.Join(), 0);
}

}  // namespace
}  // namespace Talvek
