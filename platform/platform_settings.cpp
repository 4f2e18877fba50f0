/*
 * Turns the table of environment variables into usage text, one line a variable, reading defaults
 * through the table's member pointers.
 */
#include "platform/platform_settings.h"

#include <cstdio>

namespace cadence {

std::string environmentUsage(const PlatformSettings& defaults) {
  std::string out;
  for (const EnvironmentSetting& setting : kEnvironmentSettings) {
    std::string shown;
    if (setting.defaultWords) {
      shown = setting.defaultWords;
    } else if (setting.text) {
      shown = "default: " + defaults.*setting.text;
    } else {
      char number[32];
      std::snprintf(number, sizeof number, "%g", defaults.*setting.number);
      shown = std::string("default: ") + number;
    }
    std::string line = "  " + std::string(setting.name);
    // Pads the name to a column but would also cut one over 18 characters; N7_REPLY_TIMEOUT, with
    // 16, leaves two blanks.
    line.resize(20, ' ');
    out += line + setting.meaning + " (" + shown + ")\n";
  }
  return out;
}

}  // namespace cadence
