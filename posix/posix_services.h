#pragma once
// The services of the program on a Linux machine, built once in main and handed to the
// run as the interfaces it is written against.

#include <string>

#include "console/key_events.h"
#include "platform/platform_settings.h"
#include "posix/posix_clock.h"
#include "posix/posix_files.h"
#include "posix/posix_serial_port.h"
#include "posix/posix_terminal.h"
#include "posix/posix_tone.h"
#include "posix/posix_wall_clock.h"
#include "state/services.h"

namespace cadence {

class PosixPlatform {
 public:
  /// Sets the terminal up at once; the destructor (or terminal().restore()) puts it back.
  explicit PosixPlatform(PlatformSettings settings);
  PosixPlatform(const PosixPlatform&) = delete;
  PosixPlatform& operator=(const PosixPlatform&) = delete;

  /// The services of a run, all of them this platform's; the platform outlives the run.
  Services services();
  PosixTerminal& terminal() { return terminal_; }

 private:
  const PlatformSettings settings_;  // the one copy; the services and the files refer to it
  KeyEvents keys_;
  PosixTerminal terminal_;
  PosixSerialPort serial_;  // closed before the terminal is put back
  PosixFiles files_;
  PosixWallClock wallClock_;
  PosixClock clock_;
  PosixTone tone_;
};

/// The settings of a machine on which no variable is set: COM1 and COM2 are the first two
/// serial devices, drive A: the floppy's mount point, drive C: the current directory.
PlatformSettings defaultPlatformSettings();

/// The platform settings from the environment; `error` gets one line naming a variable
/// whose value cannot be used (a reply timeout shorter than `shortestReplySeconds` too).
PlatformSettings readPlatformSettings(double shortestReplySeconds, std::string& error);

}  // namespace cadence
