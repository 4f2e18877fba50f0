#include "platform/posix/posix_services.h"

#include <sys/stat.h>
#include <unistd.h>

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

// The settings that would fail only later, when the run has emptied its data file or
// is stuck in the drive recovery, are refused at start instead.
std::string unusableSetting(const PlatformSettings& s) {
  struct stat info;
  if (::stat(s.driveC.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    return "N7_DRIVE_C " + quoted(s.driveC) + " is not an existing directory";
  if (::access(s.driveC.c_str(), W_OK | X_OK) != 0)
    return "N7_DRIVE_C " + quoted(s.driveC) + " is a directory this program cannot write to";
  if (!s.resultsFolder.empty()) {
    const std::string problem = makeResultsFolder(s.resultsFolder);
    if (!problem.empty()) return "N7_RESULTS " + quoted(s.resultsFolder) + " " + problem;
  }
  // Only a port that was set is looked at: the default devices may be the machine's own
  // console, and a run uses one port only.
  const std::pair<const char*, const std::string*> ports[] = {{"N7_COM1", &s.com1},
                                                              {"N7_COM2", &s.com2}};
  for (const auto& [name, device] : ports) {
    if (!std::getenv(name)) continue;
    const std::string problem = terminalDeviceProblem(*device);
    if (!problem.empty()) return std::string(name) + " " + quoted(*device) + ": " + problem;
  }
  return "";
}

}  // namespace

PlatformSettings defaultPlatformSettings() {
  PlatformSettings settings;
  settings.com1 = "/dev/ttyS0";
  settings.com2 = "/dev/ttyS1";
  settings.driveA = "/media/floppy";
  return settings;
}

PlatformSettings readPlatformSettings(std::string& error) {
  PlatformSettings settings = platformSettingsFrom(
      [](const char* name) { return std::getenv(name); }, defaultPlatformSettings(), error);
  if (error.empty()) error = unusableSetting(settings);
  return settings;
}

}  // namespace cadence
