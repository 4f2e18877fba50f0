#pragma once
// The services of the program on a Linux machine, built once in main and handed out as
// the interfaces the run is written against.

#include <string>

#include "platform/key_events.h"
#include "platform/platform_settings.h"
#include "platform/posix/clock.h"
#include "platform/posix/files.h"
#include "platform/posix/results_files.h"
#include "platform/posix/serial_port.h"
#include "platform/posix/terminal.h"
#include "platform/posix/tone.h"
#include "platform/posix/wall_clock.h"

namespace cadence {

class PosixPlatform {
 public:
  /// Sets the terminal up at once; the destructor (or terminal().restore()) puts it back.
  explicit PosixPlatform(PlatformSettings settings);
  PosixPlatform(const PosixPlatform&) = delete;
  PosixPlatform& operator=(const PosixPlatform&) = delete;

  KeyEvents& keys() { return keys_; }
  Console& console() { return terminal_; }
  SerialPort& serial() { return serial_; }
  Files& files() { return files_; }
  Clock& clock() { return clock_; }
  Tone& tone() { return tone_; }
  ResultsFiles& results() { return results_; }
  WallClock& wallClock() { return wallClock_; }
  Pause& pause() { return terminal_; }
  const PlatformSettings& settings() const { return settings_; }
  PosixTerminal& terminal() { return terminal_; }

 private:
  PlatformSettings settings_;
  KeyEvents keys_;
  PosixTerminal terminal_;
  PosixSerialPort serial_;  // closed before the terminal is put back
  PosixFiles files_;
  PosixResultsFiles results_;
  PosixWallClock wallClock_;
  PosixClock clock_;
  PosixTone tone_;
};

/// The platform settings from the environment; `error` gets one line naming a variable
/// whose value cannot be used.
PlatformSettings readPlatformSettings(std::string& error);

}  // namespace cadence
