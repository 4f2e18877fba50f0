#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "monitor_break.h"

namespace n7sim {

/// Module types the simulator can stand in for.
enum class ModuleType { Type11, Type12, Type13, Type21, Type50 };

/// Everything the command line can ask of the simulator.
struct Options {
  ModuleType type = ModuleType::Type11;
  bool typeFixed = false;     ///< --type given: configuration commands do not change the type
  std::string linkPath;       ///< empty: no symbolic link
  std::string logPath;        ///< empty: no log
  bool lineEmulation = true;  ///< false with --instant
  double turnaroundMs = 0.0;  ///< think time before each reply
  double jitterMs = 0.0;      ///< the think time varies by up to this either way
  std::uint64_t seed = 1;     ///< seed of the jitter
  bool refuseConfig = false;
  std::string refuseFormat;  ///< empty: no format code refused
  std::optional<unsigned long> silentAfter;
  std::optional<unsigned long> hangupAfter;
  bool crlf = false;
  bool comma = false;
  bool noise = false;
  std::vector<double> breakAtSeconds;     ///< since the first command; each sent once
  MonitorTarget breakMonitor;             ///< where breaks go (a pseudo-terminal carries none)
  std::optional<double> unplugAtSeconds;  ///< since the first command; the adapter pulled once
  MonitorTarget unplugMonitor;            ///< the monitor and the id of the guest's adapter
};

/// The outcome of reading the command line.
struct ParsedOptions {
  enum class Action { Run, Help, Version, UsageError } action = Action::Run;
  Options options;
  std::string error;  ///< one line, set with UsageError
};

/// Reads the command line; the first option that asks for help or the version, or that is
/// wrong, decides the action.
ParsedOptions parseOptions(int argc, char** argv);

/// The --help text.
std::string usageText();

}  // namespace n7sim
