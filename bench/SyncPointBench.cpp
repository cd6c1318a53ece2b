// One frame handshake with one update thread: go, an empty frame, done, an empty deferred
// list and four empty sync functions.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/foundation/threads/SyncPoint.h"

namespace {

void emptyStep(void*) {}

void SyncPointRoundTrip(benchmark::State& state) {
    using Function = Talvek::SyncPoint::Function;
    auto sync = std::make_unique<Talvek::SyncPoint>();
    sync->Start();
    for (int i = 0; i < 4; ++i) {
        sync->AddSyncFunc(Function::FromFunction<&emptyStep>());
    }
    sync->StartThread(Function::FromFunction<&emptyStep>());
    for (auto _ : state) {
        sync->Synchronize();
    }
    sync->ReleaseLocks();
    sync->ClearAll();
    sync->FinishDeferredCalls();
}
BENCHMARK(SyncPointRoundTrip)->UseRealTime();

}  // namespace
