#pragma once

#include <string>
#include <vector>

namespace cadence {

class Run;
class RunResults;

/// The title the run shows on its status line and writes to its files.
inline constexpr const char* kTitle = "N7 Cadencemeter  Rev 2.6         KWorby 4/29/91 ";

/// Runs the program on a command-line text; returns the exit status: 0 for every
/// orderly end (run complete, F10, module failure), 1 after the fatal error report.
int runProgram(Run& run, const std::string& commandLine);

/// The same, with the lines the results files leave for stderr after the run (where the
/// report is, what failed) in `resultsLines`.
int runProgram(Run& run, const std::string& commandLine, std::vector<std::string>& resultsLines);

/// The same, with the results kept in `results`, which the caller owns and reads after.
int runAndRecord(Run& run, const std::string& commandLine, RunResults& results);

/// The passes: every baud step and catalogue command, without and then with checksums.
void runPasses(Run& run, RunResults& results);

}  // namespace cadence
