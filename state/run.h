#pragma once
// The Run context: the run state, the platform services and the four channels. Every
// step of the run is an operation on one Run.

#include "platform/file_channel.h"
#include "platform/platform_settings.h"
#include "platform/port_channel.h"
#include "platform/screen.h"
#include "state/run_state.h"

namespace cadence {

class Clock;
class Console;
class Files;
class KeyEvents;
class Pause;
class ResultsFiles;
class SerialPort;
class Tone;
class WallClock;

struct Services {
  Console& console;
  KeyEvents& keys;
  SerialPort& serial;
  Files& files;
  Clock& clock;
  Tone& tone;
  Pause& pause;
  ResultsFiles& results;  ///< the results folder; written only when platform.resultsFolder is set
  WallClock& wallClock;
  PlatformSettings platform;
};

class Run {
 public:
  explicit Run(Services services);
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  RunState state;
  Services services;
  cadence::Screen screen;

  // The channels, by number: 1 module port, 2 data file, 3 configuration, 4 summary.
  cadence::PortChannel ModulePort;
  cadence::FileChannel DataFile;
  cadence::FileChannel ConfigFile;
  cadence::FileChannel SummaryFile;

  /// Closes every channel; failures are reported (used by the orderly ends).
  void closeAllChannels();
  /// Closes every channel and swallows failures (used while a failure is reported).
  void closeAllChannelsQuietly() noexcept;
};

}  // namespace cadence
