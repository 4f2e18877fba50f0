#pragma once

#include <optional>
#include <string>

namespace n7sim {

/// Module types the simulator can stand in for.
enum class ModuleType { k11, k12, k13, k21, k50 };

/// Everything the command line can ask of the simulator.
struct Options {
  ModuleType type = ModuleType::k11;
  std::string linkPath;         // empty: no symbolic link
  std::string logPath;          // empty: no log
  bool lineEmulation = true;    // false with --instant
  double turnaroundMs = 0.0;    // think time before each reply
  bool refuseConfig = false;
  std::string refuseFormat;     // empty: no format code refused
  std::optional<unsigned long> silentAfter;
  std::optional<unsigned long> hangupAfter;
  bool crlf = false;
  bool comma = false;
  bool noise = false;
};

/// The outcome of reading the command line.
struct ParsedOptions {
  enum class Action { kRun, kHelp, kUsageError } action = Action::kRun;
  Options options;
  std::string error;  // one line, set with kUsageError
};

ParsedOptions parseOptions(int argc, char** argv);

/// The --help text.
std::string usageText();

}  // namespace n7sim
