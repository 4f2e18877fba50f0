/*
 * Drives one measuring run from the command text to an exit status. runAndRecord is the core: it
 * prepares the run, starts the results, makes the passes and finishes, and the steps below it stop
 * the run early by throwing. Its catch clauses turn each kind of exception into a closing reason
 * and a status. The current rate, command and checksum flag live in run.state, which the steps
 * share.
 */
#include "run/run_driver.h"

#include "console/key_events.h"
#include "link/catalogue.h"
#include "link/change_baud_rate.h"
#include "link/prepare_command.h"
#include "measure/result_line.h"
#include "measure/sampling_window.h"
#include "measure/summary.h"
#include "platform/errors.h"
#include "results/run_results.h"
#include "run/abort_on_module_failure.h"
#include "run/configuration.h"
#include "run/fatal_error.h"
#include "run/prepare_run.h"
#include "run/setup_dialog.h"
#include "state/run.h"
#include "state/run_end.h"

namespace cadence {

namespace {

void startRun(Run& run, const std::string& commandLine) {
  run.state.title = kTitle;
  // Only the first character counts, and only in upper case: "S" and "SAVE" both save on exit,
  // while "p" or an empty text just opens the dialog.
  const char mode = commandLine.empty() ? '\0' : commandLine[0];
  if (mode == 'P') {
    readConfiguration(run, commandLine);
    return;
  }
  if (mode == 'S') run.state.saveOnExit = 1;
  runSetupDialog(run);
  prepareRun(run);
}

void runCommand(Run& run, RunResults& results) {
  // A configuration write never falls inside a command; a press waits for the release.
  KeyHold configurationWaits(run.services.keys, FunctionKey::F9);
  prepareCommand(run);
  runSamplingWindow(run);
  writeResultLine(run, [&results] { results.recordWindow(); });
}

void runPass(Run& run, RunResults& results) {
  RunState& s = run.state;
  KeyEvents& keys = run.services.keys;
  // Both loop bounds are copied before their loops, so a later change to the state cannot move the
  // end. A bound of 2.5 gives indexes 1 and 2.
  const float baudBound = s.settings.baudSteps;
  s.passSummaryWritten = false;
  for (s.baudIndex = 1; s.baudIndex <= baudBound; s.baudIndex += 1) {
    keys.service();
    changeBaudRate(run);
    writeBaudHeader(run);
    if (!selectCatalogue(s))
      throw FatalError("Unknown module type " + s.settings.moduleType, "the command catalogue");
    const float commandBound = s.commandCount;
    for (s.commandIndex = 1; s.commandIndex <= commandBound; s.commandIndex += 1) {
      keys.service();
      runCommand(run, results);
      // F9 was held during the command and is released by now, so a waiting press is acted on
      // here.
      keys.service();
    }
    run.screen.endLine();
  }
  keys.service();
  writeSummary(run);
  results.writeReport();
}

void finishRun(Run& run) {
  run.closeAllChannels();
  run.screen.print("Successful run completed!");
  run.screen.endLine();
  if (run.state.saveOnExit == 1) writeConfiguration(run);
}

}  // namespace

void runPasses(Run& run, RunResults& results) {
  RunState& s = run.state;
  for (;;) {
    runPass(run, results);
    // A pass with checksums on is the last one: a flag of 1 at the start gives one pass, 0 gives
    // two.
    if (s.settings.checksumOn != 0) return;
    restoreCatalogue(s);
    s.settings.checksumOn = 1;
  }
}

int runProgram(Run& run, const std::string& commandLine) {
  std::vector<std::string> resultsLines;
  return runProgram(run, commandLine, resultsLines);
}

int runProgram(Run& run, const std::string& commandLine, std::vector<std::string>& resultsLines) {
  RunResults results(run);
  const int status = runAndRecord(run, commandLine, results);
  resultsLines = results.closingLines();
  return status;
}

int runAndRecord(Run& run, const std::string& commandLine, RunResults& results) {
  bool moduleFailed = false;
  try {
    // The nesting lets an exception thrown by abortOnModuleFailure reach the outer clauses, which
    // a sibling catch could not do. A RunEnd from there finds moduleFailed set and is not recorded
    // as a cancel.
    try {
      startRun(run, commandLine);
      results.begin();
      runPasses(run, results);
      finishRun(run);
    } catch (const ModuleFailure&) {
      moduleFailed = true;
      abortOnModuleFailure(run);
    }
  } catch (const RunEnd& end) {
    // The armed handlers hold a reference to run, so they are dropped before the caller can
    // destroy it.
    run.services.keys.disarmAll();
    run.abandonAllChannels();
    results.end(moduleFailed ? "module failure" : "cancelled");
    return end.exitStatus;
  } catch (const FatalError& error) {
    const int status = reportFatalError(run, error);
    results.end(std::string("fatal: ") + error.what() + " in " + error.place());
    return status;
  } catch (const Interrupted& interrupted) {
    run.services.keys.disarmAll();
    run.abandonAllChannels();
    results.end("interrupted");
    return 128 + interrupted.signal;
  }
  run.services.keys.disarmAll();
  results.end("completed");
  return 0;
}

}  // namespace cadence
