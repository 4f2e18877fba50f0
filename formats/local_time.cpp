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
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
  const unsigned yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;  // 0 = March
  const unsigned day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
  const unsigned month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
  const std::int64_t year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
  return {year, month, day};
}

// The day number counted from 1970-01-01 of a proleptic Gregorian date; the inverse of
// civilFromDays.
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day) {
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto yearOfEra = static_cast<unsigned>(year - era * 400);
  const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

std::int64_t floorDivide(std::int64_t a, std::int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

}  // namespace

std::string iso8601(const LocalTime& time) {
  const int offsetMinutes = time.utcOffsetSeconds / 60;
  const std::int64_t local = time.unixSeconds + std::int64_t{offsetMinutes} * 60;
  const std::int64_t days = floorDivide(local, 86400);
  const auto secondOfDay = static_cast<unsigned>(local - days * 86400);
  const CivilDate date = civilFromDays(days);
  const int offset = std::abs(offsetMinutes);
  char text[96];
  std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02u:%02u:%02u%c%02d:%02d",
                static_cast<long long>(date.year), date.month, date.day, secondOfDay / 3600,
                secondOfDay / 60 % 60, secondOfDay % 60, offsetMinutes < 0 ? '-' : '+', offset / 60,
                offset % 60);
  return text;
}

std::optional<LocalTime> parseIso8601(std::string_view text) {
  // "YYYY-MM-DDTHH:MM:SS+HH:MM": the digits at their places, the rest as written.
  constexpr std::string_view kForm = "dddd-dd-ddTdd:dd:dd+dd:dd";
  if (text.size() != kForm.size()) return std::nullopt;
  for (std::size_t i = 0; i < kForm.size(); ++i) {
    const char c = text[i];
    const bool ok = kForm[i] == 'd'   ? c >= '0' && c <= '9'
                    : kForm[i] == '+' ? c == '+' || c == '-'
                                      : c == kForm[i];
    if (!ok) return std::nullopt;
  }
  const auto number = [&](std::size_t at, std::size_t digits) {
    unsigned value = 0;
    for (std::size_t i = at; i < at + digits; ++i)
      value = value * 10 + static_cast<unsigned>(text[i] - '0');
    return value;
  };
  const unsigned month = number(5, 2), day = number(8, 2);
  const unsigned hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
  const unsigned offsetHours = number(20, 2), offsetMinutes = number(23, 2);
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60 ||
      offsetMinutes > 59)
    return std::nullopt;
  const int offset =
      (text[19] == '-' ? -1 : 1) * static_cast<int>(offsetHours * 3600 + offsetMinutes * 60);
  const std::int64_t local = daysFromCivil(number(0, 4), month, day) * 86400 +
                             std::int64_t{hour} * 3600 + minute * 60 + second;
  return LocalTime{local - offset, offset};
}

}  // namespace cadence
