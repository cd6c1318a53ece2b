/*
 * Sizes the array of watch values, engine phases first, and hands out handles to single watches.
 */
#include "engine/diagnostics/Profiler.h"

namespace Talvek {

const char* const Profiler::PhaseNames[EngineWatchCount] = {"Update",      "Graphics", "RenderQueue", "Compositing",
                                                            "Synchronize", "Input",    "Audio"};

void Profiler::Init() {
    if (watches_.empty()) {
        watches_.resize(EngineWatchCount);
    }
}

// A count of 3 gives 10 watches; values that still fit are kept and new ones start at 0.
void Profiler::RegisterUserWatches(unsigned count) { watches_.resize(count + EngineWatchCount); }

// The handle holds an index, not an address, so it survives a resize that moves the array.
void Profiler::GetWatch(Watch& out, unsigned index) {
    out.profiler = this;
    out.index = index;
}

}  // namespace Talvek
