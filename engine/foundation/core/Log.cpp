#include "engine/foundation/core/Log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace Talvek {

namespace {

std::atomic<bool> quiet{false};

void write(const char* level, const char* format, va_list args) {
    char line[2048];
    int length = std::snprintf(line, sizeof(line), "[%s] ", level);
    std::vsnprintf(line + length, sizeof(line) - static_cast<size_t>(length), format, args);
    // One fprintf per line: stdio locks the stream, so lines of two threads never interleave.
    std::fprintf(stderr, "%s\n", line);
}

}  // namespace

void Log::Error(const char* format, ...) {
    va_list args;
    va_start(args, format);
    write("error", format, args);
    va_end(args);
}

void Log::Warning(const char* format, ...) {
    va_list args;
    va_start(args, format);
    write("warning", format, args);
    va_end(args);
}

void Log::Info(const char* format, ...) {
    if (quiet.load(std::memory_order_relaxed)) {
        return;
    }
    va_list args;
    va_start(args, format);
    write("info", format, args);
    va_end(args);
}

void Log::Quiet(bool value) { quiet.store(value, std::memory_order_relaxed); }

}  // namespace Talvek
