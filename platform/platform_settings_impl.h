/*
 * Lays the environment over a copy of the defaults, one table entry at a time. An unset variable
 * keeps its default; so does an unusable value, which also sets the error text. The walk goes on
 * after an error, so the last one found is reported, and a caller must pass in an empty text,
 * since success does not clear it.
 */
#pragma once

#include <charconv>
#include <cmath>
#include <cstdio>

namespace cadence {

template <class Lookup>
PlatformSettings platformSettingsFrom(Lookup lookup, const PlatformSettings& defaults,
                                      double shortestReplySeconds, std::string& error) {
  PlatformSettings s = defaults;
  for (const EnvironmentSetting& setting : kEnvironmentSettings) {
    const char* v = lookup(setting.name);
    if (!v) continue;
    const std::string text(v);
    if (setting.check == SettingCheck::ReplySeconds) {
      double value = 0;
      auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
      // The number must fill the whole value: from_chars reads "3s" as 3 and stops at the "s", and
      // "inf" parses but is not finite.
      if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
          value <= 0) {
        error = std::string(setting.name) + " must be a positive number of seconds, not \"" + text +
                "\"";
      } else if (value < shortestReplySeconds) {
        // A shorter wait would cut the longest reply at the slowest rate, and a healthy
        // module would end the run as a module failure.
        char least[32];
        std::snprintf(least, sizeof least, "%g", shortestReplySeconds);
        error = std::string(setting.name) + " must be at least " + least +
                " seconds (the longest reply at the slowest rate), not \"" + text + "\"";
      } else {
        s.*setting.number = value;
      }
    } else if (text.empty()) {
      error = std::string(setting.name) + " is set but empty";
    } else {
      s.*setting.text = text;
    }
  }
  return s;
}

}  // namespace cadence
