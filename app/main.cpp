// cadencemeter: measures how many command/reply exchanges per second a serial module
// sustains at every baud rate, and records the rates.

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "formats/command_line.h"
#include "link/catalogue.h"
#include "platform/platform_settings.h"
#include "posix/posix_services.h"
#include "run/run_driver.h"
#include "state/run.h"

namespace {

std::string usage() {
  return "Usage: cadencemeter [P [NAME] | S]\n"
         "\n"
         "Measures the command/reply exchanges per second of the module at address 00\n"
         "for every baud rate from 19200 down and every command of its type.\n"
         "\n"
         "  (nothing)  ask the eight setup questions, then run\n"
         "  S          ask the questions, run, and save the settings to n7cdm.cfg at the end\n"
         "  P [NAME]   run with the settings of NAME.cfg (default n7cdm.cfg)\n"
         "\n"
         "During a run F9 saves the settings and F10 ends the run (Ctrl-C does the same).\n"
         "Results: the data file (<drive><name>.dat) and the summary file n7cdm123.wk1.\n"
         "\n"
         "Environment:\n" +
         cadence::environmentUsage(cadence::defaultPlatformSettings());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(usage().c_str(), stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("cadencemeter %s\n", CADENCE_VERSION);
    return 0;
  }
  std::string error;
  cadence::PlatformSettings settings =
      cadence::readPlatformSettings(cadence::shortestReplyTimeout(), error);
  if (!error.empty()) {
    std::fprintf(stderr, "cadencemeter: %s\n", error.c_str());
    return 2;
  }
  cadence::PosixPlatform platform(std::move(settings));
  cadence::Run run(platform.services());
  std::vector<std::string> resultsLines;
  const int status = cadence::runProgram(run, cadence::commandLineText(argc, argv), resultsLines);
  // A console that failed (a full disk under stdout) is told where it can still be read.
  if (const std::string& failure = platform.terminal().outputFailure(); !failure.empty()) {
    platform.terminal().restore();
    std::fprintf(stderr, "cadencemeter: %s\n", failure.c_str());
  }
  // Where the report is, and a results file that failed, are told after everything
  // else, on the restored terminal.
  for (const std::string& note : resultsLines) {
    platform.terminal().restore();
    std::fprintf(stderr, "cadencemeter: %s\n", note.c_str());
  }
  return status;
}
