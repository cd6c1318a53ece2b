#include "engine/foundation/os/DateTime.h"

#include <cstdio>
#include <tuple>

#include "engine/foundation/os/OS.h"

namespace Talvek {

namespace {

const char* const monthNames[] = {"Non", "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

DateTime::DateTime(bool local) {
    uint8_t month = January;
    if (local) {
        OS::Instance().CurrentLocalDateTime(day_, month, year_, hour_, minute_, second_);
    } else {
        OS::Instance().CurrentDateTime(day_, month, year_, hour_, minute_, second_);
    }
    month_ = static_cast<DTMonth>(month);
}

DateTime::DateTime(uint8_t day, DTMonth month, uint16_t year, uint8_t hour, uint8_t minute,
                   uint8_t second)
    : day_(day), month_(month), year_(year), hour_(hour), minute_(minute), second_(second) {}

std::string DateTime::ToString() const {
    // A month outside the table would read past it.
    const char* name = month_ >= None && month_ <= December ? monthNames[month_] : monthNames[None];
    char text[64];
    std::snprintf(text, sizeof(text), "%s %02u, %04u | %02u:%02u:%02u", name, unsigned{day_},
                  unsigned{year_}, unsigned{hour_}, unsigned{minute_}, unsigned{second_});
    return text;
}

bool DateTime::operator==(const DateTime& other) const {
    return day_ == other.day_ && month_ == other.month_ && year_ == other.year_ &&
           hour_ == other.hour_ && minute_ == other.minute_ && second_ == other.second_;
}

bool DateTime::operator<(const DateTime& other) const {
    return std::tie(year_, month_, day_, hour_, minute_, second_) <
           std::tie(other.year_, other.month_, other.day_, other.hour_, other.minute_, other.second_);
}

bool DateTime::operator>(const DateTime& other) const { return !(*this < other); }
bool DateTime::operator<=(const DateTime& other) const { return *this < other || *this == other; }
bool DateTime::operator>=(const DateTime& other) const { return !(*this < other); }

}  // namespace Talvek
