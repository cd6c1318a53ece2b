// Whether another thread of the test program has gone to sleep in the kernel (on a lock, a
// semaphore, a join), read from /proc: for tests that must act only once that thread waits,
// instead of guessing how long it takes to get there. Any thread may call these.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace Talvek::Test {

// The calling thread's kernel id, to hand to another thread that waits for this one.
inline pid_t ThisThreadId() { return gettid(); }

// Whether the thread is asleep (state S or D in its stat line); false when it cannot be read.
inline bool ThreadSleeps(pid_t thread) {
    std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) {
        return false;
    }
    // The state follows the command name, which is in parentheses and may hold spaces.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size()) {
        return false;
    }
    const char state = line[close + 2];
    return state == 'S' || state == 'D';
}

// Waits until the thread sleeps; false when it has not within the timeout (a minute unless
// told), far longer than any wait it is used for.
inline bool AwaitThreadSleeping(pid_t thread, std::chrono::milliseconds timeout = std::chrono::minutes(1)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!ThreadSleeps(thread)) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace Talvek::Test
