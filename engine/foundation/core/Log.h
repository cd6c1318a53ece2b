// The engine's one log: printf-style lines on standard error, prefixed with their level.
// Any thread may log; each line is written whole.
#pragma once

namespace Talvek {

class Log {
public:
    // A failure the caller reports by its result: name the file and what is wrong.
    static void Error(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // Something odd that the engine works around.
    static void Warning(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // Progress worth knowing while developing.
    static void Info(const char* format, ...) __attribute__((format(printf, 1, 2)));

    // Silences Info lines (tests that expect failures keep Error and Warning).
    static void Quiet(bool quiet);
};

}  // namespace Talvek
