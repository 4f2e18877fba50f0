#pragma once
// The services a run is written against, handed to it once at start: on a machine
// PosixPlatform::services() assembles them, in tests the fakes do.

namespace cadence {

class Clock;
class Console;
class Files;
class KeyEvents;
class Pause;
class SerialPort;
class Tone;
class WallClock;
struct PlatformSettings;

struct Services {
  Console& console;
  KeyEvents& keys;
  SerialPort& serial;
  Files& files;  ///< every root, the results folder too (written only when platform.resultsFolder
                 ///< is set)
  Clock& clock;
  Tone& tone;
  Pause& pause;
  WallClock& wallClock;
  /// Read once at start and held by whoever assembled the services.
  const PlatformSettings& platform;
};

}  // namespace cadence
