#include "platform/os/Clock.h"

#include <ctime>

namespace Talvek::Platform {

CalendarTime Calendar(const std::tm& time) {
    return CalendarTime{static_cast<uint8_t>(time.tm_mday), static_cast<uint8_t>(time.tm_mon + 1),
                        static_cast<uint16_t>(time.tm_year + 1900), static_cast<uint8_t>(time.tm_hour),
                        static_cast<uint8_t>(time.tm_min), static_cast<uint8_t>(time.tm_sec)};
}

uint64_t MonotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000ull + static_cast<uint64_t>(now.tv_nsec);
}

CalendarTime LocalTimeNow() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    return Calendar(*localtime_r(&now, &local));
}

CalendarTime UtcTimeNow() {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    return Calendar(*gmtime_r(&now, &utc));
}

}  // namespace Talvek::Platform
