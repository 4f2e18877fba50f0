/*
 * Writes a moment as ISO 8601 text in local time with its UTC offset. iso8601 shifts the Unix
 * seconds by the offset, splits them into a day number and a second of the day, and turns the day
 * into a date by integer arithmetic. iso8601Milliseconds slips the fraction into that finished
 * text.
 */
#include "formats/local_time.h"

#include <cstdio>
#include <cstdlib>

namespace cadence {

namespace {

struct CivilDate {
  std::int64_t year;
  unsigned month;  // 1..12
  unsigned day;    // 1..31
};

// The proleptic Gregorian date of a day number counted from 1970-01-01, by eras of
// 400 years (146097 days), which repeat exactly.
CivilDate civilFromDays(std::int64_t days) {
  days += 719468;  // from 0000-03-01, so that a leap day ends its year
  // Division truncates toward zero, so a negative day is first lowered by 146096: -1 gives era -1,
  // not 0.
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
  const unsigned yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  // Day 0 is the 306th day after 1 March 1969, which comes out below as shifted month 10, day 1: 1
  // January 1970.
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;  // 0 = March
  const unsigned day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
  const unsigned month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
  const std::int64_t year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
  return {year, month, day};
}

std::int64_t floorDivide(std::int64_t a, std::int64_t b) {
  // Rounds down, so one second before 1970 is day -1 at 23:59:59.
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

}  // namespace

std::string iso8601Milliseconds(const LocalTime& time) {
  const std::string text = iso8601(time);
  char fraction[8];
  std::snprintf(fraction, sizeof fraction, ".%03d", time.milliseconds % 1000);
  // The offset is the last six characters ("+01:00").
  return text.substr(0, text.size() - 6) + fraction + text.substr(text.size() - 6);
}

std::string iso8601(const LocalTime& time) {
  // The same whole minutes shift the clock and are printed, so both agree.
  const int offsetMinutes = time.utcOffsetSeconds / 60;
  const std::int64_t local = time.unixSeconds + std::int64_t{offsetMinutes} * 60;
  const std::int64_t days = floorDivide(local, 86400);
  const auto secondOfDay = static_cast<unsigned>(local - days * 86400);
  const CivilDate date = civilFromDays(days);
  // The sign is printed apart, so -30 minutes shows as "-00:30".
  const int offset = std::abs(offsetMinutes);
  char text[96];
  std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02u:%02u:%02u%c%02d:%02d",
                static_cast<long long>(date.year), date.month, date.day, secondOfDay / 3600,
                secondOfDay / 60 % 60, secondOfDay % 60, offsetMinutes < 0 ? '-' : '+', offset / 60,
                offset % 60);
  return text;
}

}  // namespace cadence
