#include "platform/gpu/Report.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>

namespace Talvek::Gpu {

namespace {

Reporter& reporter() {
    static Reporter instance;
    return instance;
}

// The lines already reported since the sink was set. A failure that recurs every frame (a
// draw without its program, say) would otherwise fill the log many times a second.
struct Reported {
    std::mutex lock;
    std::set<std::string> lines;
};

Reported& reported() {
    static Reported instance;
    return instance;
}

// Past this many distinct lines the memory stops growing; later new lines still go out.
constexpr std::size_t MaxRemembered = 4096;

// True the first time the line is seen.
bool firstTime(const char* line) {
    Reported& seen = reported();
    std::lock_guard guard(seen.lock);
    if (seen.lines.count(line) != 0) {
        return false;
    }
    if (seen.lines.size() < MaxRemembered) {
        seen.lines.insert(line);
    }
    return true;
}

}  // namespace

void SetReporter(Reporter sink) {
    reporter() = std::move(sink);
    std::lock_guard guard(reported().lock);
    reported().lines.clear();
}

void Report(const char* format, ...) {
    char line[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (!firstTime(line)) {
        return;
    }
    if (reporter()) {
        reporter()(line);
    } else {
        std::fprintf(stderr, "gpu: %s\n", line);
    }
}

}  // namespace Talvek::Gpu
