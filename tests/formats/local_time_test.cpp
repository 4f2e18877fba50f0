/*
 * Checks the ISO 8601 text of fixed moments and offsets, then the shape of the text for the real
 * clock's time.
 */
#include "formats/local_time.h"

#include <gtest/gtest.h>

#include <regex>

#include "posix/posix_wall_clock.h"

namespace cadence {
namespace {

TEST(LocalTimeTest, Iso8601GivesTheLocalTimeAndItsOffset) {
  struct Case {
    LocalTime time;
    const char* text;
  };
  // 1798089051 is 05:10:51 UTC, so an offset of -6 hours falls on the day before. With 3659
  // seconds the clock time must drop the odd 59 as well, or it would read 06:11:50.
  const Case cases[] = {
      {{0, 0}, "1970-01-01T00:00:00+00:00"},
      {{1798089051, 3600}, "2026-12-24T06:10:51+01:00"},
      {{1798089051, -5 * 3600}, "2026-12-24T00:10:51-05:00"},
      {{1798089051, -6 * 3600}, "2026-12-23T23:10:51-06:00"},  // the day before
      {{1798089051, 5 * 3600 + 45 * 60}, "2026-12-24T10:55:51+05:45"},
      {{1798089051, -(9 * 3600 + 30 * 60)}, "2026-12-23T19:40:51-09:30"},
      {{951782400, 0}, "2000-02-29T00:00:00+00:00"},   // a leap day of a 400-year
      {{4107542400, 0}, "2100-03-01T00:00:00+00:00"},  // 2100 has no leap day
      {{-1, 0}, "1969-12-31T23:59:59+00:00"},
      {{1798089051, 3600 + 59}, "2026-12-24T06:10:51+01:00"},  // seconds of offset cut off
  };
  for (const Case& c : cases) EXPECT_EQ(iso8601(c.time), c.text) << c.time.unixSeconds;
}

TEST(LocalTimeTest, TheWallClockGivesAMomentOfThisCentury) {
  const std::string text = iso8601(localTimeNow());
  // The moment differs on each run, so only the form and the leading "20" can be compared.
  EXPECT_TRUE(std::regex_match(text, std::regex(R"(20\d\d-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)")))
      << text;
}

}  // namespace
}  // namespace cadence
