// The clocks: a monotonic counter and the calendar time, local or UTC. Any thread.
#pragma once

#include <cstdint>
#include <ctime>

namespace Talvek::Platform {

// A calendar time with month 1..12 and the full year.
struct CalendarTime {
    uint8_t day = 0;
    uint8_t month = 0;
    uint16_t year = 0;
    uint8_t hour = 0;
    uint8_t minute = 0;
    uint8_t second = 0;
};

// The monotonic clock in nanoseconds.
uint64_t MonotonicNanoseconds();
// Now in the local time zone.
CalendarTime LocalTimeNow();
// Now in UTC.
CalendarTime UtcTimeNow();
// The calendar fields of a broken-down C time.
CalendarTime Calendar(const std::tm& time);

}  // namespace Talvek::Platform
