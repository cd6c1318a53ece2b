#include "platform/audio/DecoderLog.h"

#include <cstdarg>
#include <mutex>

extern "C" {
#include <libavutil/log.h>
}

namespace Talvek::Platform {

namespace {

constexpr const char* DiscardedSamplesNotice = "Could not update timestamps for discarded samples";

std::mutex& loggerLock() {
    static std::mutex lock;
    return lock;
}

DecoderLogger& logger() {
    static DecoderLogger instance;
    return instance;
}

// The file the innermost scope of this thread names, or null.
thread_local const std::string* decodingFile = nullptr;

// A message may come in pieces (a line without its newline); each thread keeps its own part
// until the line ends.
void fromLibrary(void* source, int level, const char* format, va_list args) {
    if (level > AV_LOG_INFO) {
        return;
    }
    thread_local std::string pending;
    thread_local int printPrefix = 1;
    char line[1024];
    av_log_format_line2(source, level, format, args, line, sizeof line, &printPrefix);
    pending += line;
    if (pending.empty() || pending.back() != '\n') {
        return;
    }
    pending.pop_back();
    const std::string whole = std::move(pending);
    pending.clear();
    DecoderLogLine(level, whole);
}

}  // namespace

void SetDecoderLogger(DecoderLogger sink) {
    {
        std::lock_guard<std::mutex> hold(loggerLock());
        logger() = std::move(sink);
    }
    av_log_set_callback(&fromLibrary);
}

void DecoderLogLine(int libraryLevel, const std::string& line) {
    if (line.empty() || line.find(DiscardedSamplesNotice) != std::string::npos) {
        return;
    }
    const DecoderLogLevel level = libraryLevel <= AV_LOG_ERROR     ? DecoderLogLevel::Error
                                  : libraryLevel <= AV_LOG_WARNING ? DecoderLogLevel::Warning
                                                                   : DecoderLogLevel::Info;
    const std::string named = decodingFile != nullptr ? *decodingFile + ": " + line : line;
    std::lock_guard<std::mutex> hold(loggerLock());
    if (logger()) {
        logger()(level, named);
    }
}

DecoderFileScope::DecoderFileScope(const std::string& file) : outer_(decodingFile), file_(file) {
    decodingFile = &file_;
}

DecoderFileScope::~DecoderFileScope() { decodingFile = outer_; }

}  // namespace Talvek::Platform
