// A calendar date and time of day, as the clock and the file times of OS report them.
// A plain value; comparisons keep the engine's historic rules (see the operators).
#pragma once

#include <cstdint>
#include <string>

namespace Talvek {

class DateTime {
public:
    enum DTMonth : int32_t {
        None = 0,
        January, February, March, April, May, June,
        July, August, September, October, November, December
    };

    // The current time: local, or UTC when local is false.
    explicit DateTime(bool local = true);
    DateTime(uint8_t day, DTMonth month, uint16_t year, uint8_t hour, uint8_t minute, uint8_t second);

    uint8_t Day() const { return day_; }
    void Day(uint8_t day) { day_ = day; }
    DTMonth Month() const { return month_; }
    void Month(DTMonth month) { month_ = month; }
    uint16_t Year() const { return year_; }
    void Year(uint16_t year) { year_ = year; }
    uint8_t Hour() const { return hour_; }
    void Hour(uint8_t hour) { hour_ = hour; }
    uint8_t Minute() const { return minute_; }
    void Minute(uint8_t minute) { minute_ = minute; }
    uint8_t Second() const { return second_; }
    void Second(uint8_t second) { second_ = second; }

    // "Mar 05, 2013 | 09:07:03"; a month out of range is written as "Non".
    std::string ToString() const;

    // All six fields equal.
    bool operator==(const DateTime& other) const;
    // Earlier: compared by year, month, day, hour, minute, second.
    bool operator<(const DateTime& other) const;
    // Not earlier; true for equal values too, as callers have always relied on.
    bool operator>(const DateTime& other) const;
    bool operator<=(const DateTime& other) const;
    bool operator>=(const DateTime& other) const;

private:
    uint8_t day_ = 1;
    DTMonth month_ = January;
    uint16_t year_ = 0;
    uint8_t hour_ = 0;
    uint8_t minute_ = 0;
    uint8_t second_ = 0;
};

}  // namespace Talvek
