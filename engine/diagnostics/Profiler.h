// One float per watch: a measured value (a phase time, a count) that its owner writes each
// frame and the profiler graph samples. Watches 0-6 are the engine's phases, named in
// PhaseNames; a game's own watches follow from index 7.
// Threads: the owner writes its watches on one thread; the graph reads them on the thread
// that fills the render queue. A float read while being written shows one of the two values.
#pragma once

#include <cstdint>
#include <vector>

namespace Talvek {

class Profiler {
public:
    static constexpr unsigned EngineWatchCount = 7;
    static const char* const PhaseNames[EngineWatchCount];

    // A handle to one watch.
    struct Watch {
        Talvek::Profiler* profiler = nullptr;
        uint32_t index = 0;
    };

    // Gives an empty profiler the engine's watches; one with watches keeps its count.
    void Init();
    // Resizes to the engine's watches plus count of the game's, from index 7 on.
    void RegisterUserWatches(unsigned count);
    void GetWatch(Watch& out, unsigned index);

    std::vector<float>& Watches() { return watches_; }
    const std::vector<float>& Watches() const { return watches_; }
    unsigned WatchCount() const { return static_cast<unsigned>(watches_.size()); }

private:
    std::vector<float> watches_;
};

}  // namespace Talvek
