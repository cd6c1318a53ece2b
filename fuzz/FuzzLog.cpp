// The fuzz targets' log: each line is formatted as the engine's log formats it, so its format
// and arguments run under the sanitizers, and then dropped. A target refuses most of its
// inputs with a logged fault; writing every one to standard error would slow it down.
#include "engine/foundation/core/Log.h"

#include <cstdarg>
#include <cstdio>

namespace Talvek {

namespace {

void drop(const char* format, va_list args) {
    char line[2048];
    std::vsnprintf(line, sizeof(line), format, args);
}

}  // namespace

void Log::Error(const char* format, ...) {
    va_list args;
    va_start(args, format);
    drop(format, args);
    va_end(args);
}

void Log::Warning(const char* format, ...) {
    va_list args;
    va_start(args, format);
    drop(format, args);
    va_end(args);
}

void Log::Info(const char* format, ...) {
    va_list args;
    va_start(args, format);
    drop(format, args);
    va_end(args);
}

void Log::Quiet(bool) {}

}  // namespace Talvek
