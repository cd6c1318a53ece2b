#include "platform/gpu/Report.h"

#include <cstdarg>
#include <cstdio>

namespace Talvek::Gpu {

namespace {

Reporter& reporter() {
    static Reporter instance;
    return instance;
}

}  // namespace

void SetReporter(Reporter sink) {
    reporter() = std::move(sink);
}

void Report(const char* format, ...) {
    char line[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (reporter()) {
        reporter()(line);
    } else {
        std::fprintf(stderr, "gpu: %s\n", line);
    }
}

}  // namespace Talvek::Gpu
