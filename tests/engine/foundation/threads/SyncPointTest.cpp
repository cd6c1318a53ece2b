#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/foundation/templates/StackAlloc.h"
#include "engine/foundation/threads/SyncPoint.h"
#include "tests/support/ThreadState.h"

namespace Talvek {
namespace {

using Function = SyncPoint::Function;

// A recorder of what ran where. The handshake orders the update thread's frames and the
// seams strictly, so the log needs no lock while a worker runs.
struct Recorder {
    SyncPoint* sync = nullptr;
    std::vector<std::string> log;
    int seam = 0;
    int frame = 0;

    // A deferred call's argument: a name and where to log it.
    struct Call {
        Call(Recorder* r, std::string n, bool queueAnother = false)
            : recorder(r), name(std::move(n)), queueAnother(queueAnother) {}
        Recorder* recorder;
        std::string name;
        bool queueAnother;  // queue "<name>+" with delay 0 from inside the call
        std::unique_ptr<Call> next;
    };

    static void RunCall(void* argument) {
        auto* call = static_cast<Call*>(argument);
        Recorder& r = *call->recorder;
        r.log.push_back("seam " + std::to_string(r.seam) + ": " + call->name);
        if (call->queueAnother) {
            call->next = std::make_unique<Call>(&r, call->name + "+");
            r.sync->AddDeferredCall(Function::FromFunction<&Recorder::RunCall>(), call->next.get(), 0);
        }
    }

    void Defer(Call& call, uint32_t frames) {
        sync->AddDeferredCall(Function::FromFunction<&Recorder::RunCall>(), &call, frames);
    }

    // Registered first: counts seams (deferred calls run before it, and so see the old count).
    void CountSeam(void*) { ++seam; }
    void SyncA(void*) { log.push_back("sync A"); }
    void SyncB(void*) { log.push_back("sync B"); }
    void SyncC(void*) { log.push_back("sync C"); }
};

std::unique_ptr<SyncPoint> makeSyncPoint(Recorder& recorder) {
    auto sync = std::make_unique<SyncPoint>();  // two 20 MiB allocators: not on the stack
    recorder.sync = sync.get();
    sync->Start();
    sync->AddSyncFunc(Function::FromMethod<Recorder, &Recorder::CountSeam>(&recorder));
    return sync;
}

TEST(SyncPointTest, DeferredCallWaitsItsFramesAndKeepsItsPlace) {
    Recorder r;
    auto sync = makeSyncPoint(r);
    Recorder::Call twoFrames{&r, "two frames"}, lateZero{&r, "late zero"};

    // The update thread: during frame 1 queue a call two frames ahead, during frame 3 one
    // for the next seam.
    struct Update {
        Recorder* r;
        Recorder::Call* twoFrames;
        Recorder::Call* lateZero;
        std::atomic<int> framesDone{0};
        std::atomic<pid_t> thread{0};
        void Frame(void*) {
            thread = Talvek::Test::ThisThreadId();
            ++r->frame;
            r->log.push_back("frame " + std::to_string(r->frame));
            if (r->frame == 1) {
                r->Defer(*twoFrames, 2);
            } else if (r->frame == 3) {
                r->Defer(*lateZero, 0);
            }
            framesDone.fetch_add(1);
        }
    } update{&r, &twoFrames, &lateZero, {0}, {0}};
    sync->StartThread(Function::FromMethod<Update, &Update::Frame>(&update));
    for (int i = 0; i < 5; ++i) {
        sync->Synchronize();
    }
    // Let the fifth frame end, then shut down while the update thread waits for its go: the
    // wake-up must not start a sixth frame.
    while (update.framesDone.load() < 5) {
        std::this_thread::yield();
    }
    EXPECT_TRUE(Talvek::Test::AwaitThreadSleeping(update.thread.load()));
    sync->ReleaseLocks();
    // Time for a wrongly started sixth frame to show before the join.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    sync->ClearAll();

    // Seam k (counted from 0 by the time deferred calls run) ends frame k.
    EXPECT_EQ(r.log, (std::vector<std::string>{"frame 1", "frame 2", "frame 3", "seam 3: two frames",
                                               "seam 3: late zero", "frame 4", "frame 5"}));
    EXPECT_EQ(r.frame, 5) << "no frame may start once shutdown has begun";
}

TEST(SyncPointTest, CallQueuedDuringThePassWaitsForTheNextSeam) {
    Recorder r;
    auto sync = makeSyncPoint(r);
    Recorder::Call parent{&r, "parent", true};
    r.Defer(parent, 0);
    sync->Synchronize();
    EXPECT_EQ(r.log, (std::vector<std::string>{"seam 0: parent"}));
    sync->Synchronize();
    EXPECT_EQ(r.log, (std::vector<std::string>{"seam 0: parent", "seam 1: parent+"}));
}

TEST(SyncPointTest, SyncFunctionsRunInRegistrationOrderAfterDeferredCalls) {
    Recorder r;
    auto sync = makeSyncPoint(r);
    const Function a = Function::FromMethod<Recorder, &Recorder::SyncA>(&r);
    const Function b = Function::FromMethod<Recorder, &Recorder::SyncB>(&r);
    const Function c = Function::FromMethod<Recorder, &Recorder::SyncC>(&r);
    sync->AddSyncFunc(a);
    sync->AddSyncFunc(Function());  // an empty entry is skipped
    sync->AddSyncFunc(b);
    sync->AddSyncFunc(c);
    Recorder::Call call{&r, "deferred"};
    r.Defer(call, 0);
    sync->Synchronize();
    EXPECT_EQ(r.log, (std::vector<std::string>{"seam 0: deferred", "sync A", "sync B", "sync C"}));

    // Removing the first moves the last into its place.
    r.log.clear();
    sync->RemoveSyncFunc(Function::FromMethod<Recorder, &Recorder::CountSeam>(&r));
    sync->RemoveSyncFunc(a);
    sync->RemoveSyncFunc(a);  // no longer there: nothing happens
    sync->Synchronize();
    EXPECT_EQ(r.log, (std::vector<std::string>{"sync C", "sync B"}));
}

TEST(SyncPointTest, FinishDeferredCallsRunsEveryCallHoweverLongItsDelay) {
    Recorder r;
    auto sync = makeSyncPoint(r);
    Recorder::Call five{&r, "five"}, zero{&r, "zero"};
    r.Defer(five, 5);
    r.Defer(zero, 0);
    sync->FinishDeferredCalls();
    EXPECT_EQ(r.log, (std::vector<std::string>{"seam 0: zero", "seam 0: five"}));
    r.log.clear();
    sync->Synchronize();
    EXPECT_TRUE(r.log.empty());
}

TEST(SyncPointTest, FrameAllocatorsAlternateAndReportTheEndedFrame) {
    Recorder r;
    auto sync = makeSyncPoint(r);
    EXPECT_EQ(sync->MemoryTotal(), 1u);
    SyncPoint::FrameAlloc* first = &sync->FrameAllocator();
    void* block = first->Allocate(100);
    ASSERT_NE(block, nullptr);

    sync->Synchronize();
    EXPECT_EQ(sync->MemoryTotal(), SyncPoint::FRAME_ALLOCATOR_SIZE);
    EXPECT_EQ(sync->MemoryUsed(), 100u);
    EXPECT_NE(&sync->FrameAllocator(), first) << "the ended frame's blocks must survive the next frame";
    EXPECT_EQ(first->Used(), 100u);

    sync->Synchronize();
    EXPECT_EQ(sync->MemoryUsed(), 0u);
    EXPECT_EQ(&sync->FrameAllocator(), first);
    EXPECT_EQ(first->Used(), 0u);
    EXPECT_EQ(first->Allocate(8), block);
}

TEST(StackAllocTest, BlocksAreAlignedAndAnExactFitLeavesNothing) {
    StackAlloc<64> alloc;
    auto* a = static_cast<unsigned char*>(alloc.Allocate(3));
    auto* b = static_cast<unsigned char*>(alloc.Allocate(16));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
    EXPECT_EQ(b - a, 16);
    EXPECT_EQ(alloc.Used(), 32u);
    EXPECT_EQ(alloc.Allocate(33), nullptr);
    EXPECT_EQ(alloc.Used(), 32u) << "a refused block changes nothing";
    EXPECT_EQ(alloc.Allocate(32), a + 32);
    EXPECT_EQ(alloc.Used(), 64u);
    EXPECT_EQ(alloc.Allocate(1), nullptr);
    EXPECT_EQ(alloc.Allocate(0xFFFFFFFFu), nullptr);
    alloc.Reset();
    EXPECT_EQ(alloc.Allocate(64), a);

    TStackAlloc<48> locked;
    EXPECT_NE(locked.Allocate(48), nullptr);
    EXPECT_EQ(locked.Allocate(1), nullptr);
    locked.Reset();
    EXPECT_EQ(locked.Used(), 0u);
    EXPECT_NE(locked.Allocate(17), nullptr);
    EXPECT_EQ(locked.Allocate(32), nullptr) << "17 rounds up to 32, leaving 16";
    EXPECT_NE(locked.Allocate(16), nullptr);
}

}  // namespace
}  // namespace Talvek
