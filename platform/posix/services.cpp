#include "platform/posix/services.h"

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
      results_(settings_.resultsFolder),
      tone_(terminal_) {
  keys_.setSource(&terminal_);
}

Services PosixPlatform::services() {
  return Services{terminal_, keys_,     serial_,  files_,     clock_,
                  tone_,     terminal_, results_, wallClock_, settings_};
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
// Every setting is looked at before anything is made: only once none is refused does the
// results folder come into being.
std::string unusableSetting(const PlatformSettings& s) {
  // A closed stdout would be taken by the next file the program opens; nothing could be
  // shown, and the first write would end the program without a word.
  if (::fcntl(STDOUT_FILENO, F_GETFD) == -1 && errno == EBADF)
    return "standard output is closed; give the program a terminal, a file or /dev/null";
  struct stat info;
  if (::stat(s.driveC.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    return "N7_DRIVE_C " + quoted(s.driveC) + " is not an existing directory";
  if (::access(s.driveC.c_str(), W_OK | X_OK) != 0)
    return "N7_DRIVE_C " + quoted(s.driveC) + " is a directory this program cannot write to";
  // Only a port that was set is looked at: the default devices may be the machine's own
  // console, and a run uses one port only.
  const std::pair<const char*, const std::string*> ports[] = {{"N7_COM1", &s.com1},
                                                              {"N7_COM2", &s.com2}};
  for (const auto& [name, device] : ports) {
    if (!std::getenv(name)) continue;
    const std::string problem = terminalDeviceProblem(*device);
    if (!problem.empty()) return std::string(name) + " " + quoted(*device) + ": " + problem;
  }
  if (!s.resultsFolder.empty()) {
    const std::string problem = makeResultsFolder(s.resultsFolder);
    if (!problem.empty()) return "N7_RESULTS " + quoted(s.resultsFolder) + " " + problem;
  }
  return "";
}

}  // namespace

PlatformSettings readPlatformSettings(std::string& error) {
  PlatformSettings settings =
      platformSettingsFrom([](const char* name) { return std::getenv(name); }, error);
  if (error.empty()) error = unusableSetting(settings);
  return settings;
}

}  // namespace cadence
