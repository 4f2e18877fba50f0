#include "posix/posix_services.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

namespace cadence {

PosixPlatform::PosixPlatform(PlatformSettings settings)
    : settings_(std::move(settings)),
      terminal_(keys_),
      serial_(terminal_),
      files_(settings_),
      tone_(terminal_) {
  keys_.setSource(&terminal_);
}

Services PosixPlatform::services() {
  return Services{terminal_, keys_,     serial_,    files_,   clock_,
                  tone_,     terminal_, wallClock_, settings_};
}

namespace {

std::string quoted(const std::string& value) {
  std::string shown = "\"";
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    shown += byte < 0x20 || byte >= 0x7F ? '?' : c;
  }
  return shown + "\"";
}

// What is wrong with the value of a text setting by its check; empty when nothing is.
// Only a port that was set is looked at: the default devices may be the machine's own
// console, and a run uses one port only.
std::string settingProblem(const EnvironmentSetting& setting, const std::string& value) {
  const std::string shown = std::string(setting.name) + " " + quoted(value);
  switch (setting.check) {
    case SettingCheck::TerminalDevice: {
      if (!std::getenv(setting.name)) return "";
      const std::string problem = terminalDeviceProblem(value);
      return problem.empty() ? "" : shown + ": " + problem;
    }
    case SettingCheck::WritableDirectory: {
      struct stat info;
      if (::stat(value.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return shown + " is not an existing directory";
      if (::access(value.c_str(), W_OK | X_OK) != 0)
        return shown + " is a directory this program cannot write to";
      return "";
    }
    case SettingCheck::ResultsFolder: {
      if (value.empty()) return "";
      const std::string problem = makeResultsFolder(value);
      return problem.empty() ? "" : shown + " " + problem;
    }
    case SettingCheck::None:
    case SettingCheck::ReplySeconds: return "";  // the reader checked the number
  }
  return "";
}

// The settings that would fail only later, when the run has emptied its data file or
// is stuck in the drive recovery, are refused at start instead, the first in the order of
// kEnvironmentSettings. The results folder is made only once every other setting passed,
// so that a refused start leaves nothing behind.
std::string unusableSetting(const PlatformSettings& s) {
  // A closed stdout would be taken by the next file the program opens; nothing could be
  // shown, and the first write would end the program without a word.
  if (::fcntl(STDOUT_FILENO, F_GETFD) == -1 && errno == EBADF)
    return "standard output is closed; give the program a terminal, a file or /dev/null";
  for (const bool makes : {false, true}) {
    for (const EnvironmentSetting& setting : kEnvironmentSettings) {
      if (!setting.text || (setting.check == SettingCheck::ResultsFolder) != makes) continue;
      const std::string problem = settingProblem(setting, s.*setting.text);
      if (!problem.empty()) return problem;
    }
  }
  return "";
}

}  // namespace

PlatformSettings defaultPlatformSettings() {
  PlatformSettings settings;
  settings.com1 = "/dev/ttyS0";
  settings.com2 = "/dev/ttyS1";
  settings.driveA = "/media/floppy";
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) == 0) settings.hostName = host;
  return settings;
}

PlatformSettings readPlatformSettings(double shortestReplySeconds, std::string& error) {
  PlatformSettings settings =
      platformSettingsFrom([](const char* name) { return std::getenv(name); },
                           defaultPlatformSettings(), shortestReplySeconds, error);
  if (error.empty()) error = unusableSetting(settings);
  return settings;
}

}  // namespace cadence
