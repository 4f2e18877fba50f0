#pragma once

#include <charconv>
#include <cmath>

namespace cadence {

template <class Lookup>
PlatformSettings platformSettingsFrom(Lookup lookup, const PlatformSettings& defaults,
                                      std::string& error) {
  PlatformSettings s = defaults;
  auto take = [&](const char* name, std::string& into) {
    if (const char* v = lookup(name)) {
      if (*v == '\0') {
        error = std::string(name) + " is set but empty";
        return;
      }
      into = v;
    }
  };
  take("N7_COM1", s.com1);
  take("N7_COM2", s.com2);
  take("N7_DRIVE_A", s.driveA);
  take("N7_DRIVE_C", s.driveC);
  take("N7_RESULTS", s.resultsFolder);
  if (const char* v = lookup("N7_REPLY_TIMEOUT")) {
    std::string text(v);
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
        value <= 0) {
      error = "N7_REPLY_TIMEOUT must be a positive number of seconds, not \"" + text + "\"";
    } else {
      s.replyTimeout = value;
    }
  }
  return s;
}

}  // namespace cadence
