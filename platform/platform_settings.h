#pragma once
// Where the PC's COM ports and drives live on this machine; read once at start from the
// environment, over the machine's own defaults, which come from its adapter. kEnvironmentSettings
// is the one list of the variables: the reader, the checks at start and the usage text all go
// through it.

#include <array>
#include <string>

namespace cadence {

struct PlatformSettings {
  std::string com1;
  std::string com2;
  std::string driveA;
  std::string driveC = ".";
  double replyTimeout = 3.0;  ///< seconds one reply read may wait
  std::string resultsFolder;  ///< where the results tables and the report go; empty: nowhere
  std::string hostName;       ///< the machine's name (gethostname); no environment setting
};

/// What is asked of a setting's value at start, beyond its being non-empty when set.
enum class SettingCheck {
  None,               ///< taken as given (drive A: may be a drive without a disk)
  TerminalDevice,     ///< when set: a terminal device (the defaults are never looked at)
  WritableDirectory,  ///< an existing directory the program can write to
  ResultsFolder,      ///< when set: a folder that is made if need be and can be written to
  ReplySeconds,       ///< a number of seconds no shorter than the reader is told: the
                      ///< longest reply's time on the line at the slowest rate
};

/// One environment variable: its name, the member it sets (a text or a number), what is
/// checked of it, and its line of the usage text. The default is the member's value in the
/// defaults the reader starts from.
struct EnvironmentSetting {
  const char* name;
  std::string PlatformSettings::*text;  ///< the member of a text setting, else null
  double PlatformSettings::*number;     ///< the member of a number setting, else null
  SettingCheck check;
  const char* meaning;  ///< what the value is, for the usage text
  const char*
      defaultWords;  ///< the usage text's words for the default; null: "default: " + the value
};

inline constexpr std::array<EnvironmentSetting, 6> kEnvironmentSettings = {{
    {"N7_COM1", &PlatformSettings::com1, nullptr, SettingCheck::TerminalDevice,
     "serial device of COM1", nullptr},
    {"N7_COM2", &PlatformSettings::com2, nullptr, SettingCheck::TerminalDevice,
     "serial device of COM2", nullptr},
    {"N7_DRIVE_A", &PlatformSettings::driveA, nullptr, SettingCheck::None,
     "directory of drive A:", nullptr},
    {"N7_DRIVE_C", &PlatformSettings::driveC, nullptr, SettingCheck::WritableDirectory,
     "directory of drive C:", "default: the current directory"},
    {"N7_RESULTS", &PlatformSettings::resultsFolder, nullptr, SettingCheck::ResultsFolder,
     "folder for the results tables and the report", "unset: none written"},
    {"N7_REPLY_TIMEOUT", nullptr, &PlatformSettings::replyTimeout, SettingCheck::ReplySeconds,
     "seconds a reply may take", nullptr},
}};

/// Builds the settings from `defaults` and a lookup of the environment variables of
/// kEnvironmentSettings. A value that cannot be used sets `error` to one line naming the
/// variable; a reply timeout shorter than `shortestReplySeconds` is one such.
template <class Lookup>
PlatformSettings platformSettingsFrom(Lookup lookup, const PlatformSettings& defaults,
                                      double shortestReplySeconds, std::string& error);

/// The usage text's lines of the environment variables, one a variable with its meaning and
/// its default in `defaults`.
std::string environmentUsage(const PlatformSettings& defaults);

}  // namespace cadence

#include "platform/platform_settings_impl.h"
