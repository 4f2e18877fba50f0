#include "measure/results_output.h"

#include <charconv>

#include "measure/html_report.h"
#include "measure/results_table.h"
#include "measure/window_figures.h"
#include "platform/errors.h"
#include "platform/local_time.h"
#include "platform/platform_settings.h"
#include "platform/results_files.h"
#include "platform/serial_port.h"
#include "platform/wall_clock.h"
#include "state/run.h"

namespace cadence {

namespace {

bool enabled(const Run& run) { return !run.services.platform.resultsFolder.empty(); }

// The names of a data file's results files: its name and a suffix of each file's own.
// No suffix is the end of another, so no two data-file names (nor the two tables of one)
// ever give the same file: "x-runs" has its window table in x-runs-windows.csv, never in
// the runs table x-runs.csv of "x".
std::string windowTableName(const Run& run) {
  return run.state.settings.dataFileName + "-windows.csv";
}
std::string runsTableName(const Run& run) { return run.state.settings.dataFileName + "-runs.csv"; }
std::string reportName(const Run& run) { return run.state.settings.dataFileName + ".html"; }

// Runs one write of a results file. A failure marks the file failed, so it is not tried
// again, and is kept for the line at the end; it never reaches the run.
template <class Write>
void softly(Run& run, bool& failed, Write write) {
  if (failed) return;
  try {
    write();
  } catch (const PlatformError& error) {
    failed = true;
    run.state.results.failures.push_back(std::string(error.what()) + " in " + error.place());
  } catch (const std::exception& error) {
    failed = true;
    run.state.results.failures.push_back(error.what());
  }
}

std::string number(float value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

// The run settings as one text for the runs table and the report.
std::string settingsText(const RunSettings& s) {
  std::string port = s.portName;
  if (!port.empty() && port.back() == ':') port.pop_back();
  std::string drive = s.dataDrive;
  for (char& c : drive)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return "type " + s.moduleType + ", port COM" + port + ", data file " + drive + s.dataFileName +
         ".dat mode " + s.dataFileMode + ", window " + number(s.windowSeconds) + " s, baud steps " +
         number(s.baudSteps) +
         (s.checksumOn == 1 ? ", checksum pass only" : ", plain and checksum passes");
}

}  // namespace

void beginResults(Run& run) {
  RunResults& r = run.state.results;
  if (!enabled(run) || r.begun) return;
  r.begun = true;
  RunFacts& facts = r.record.facts;
  facts.runStart = iso8601(run.services.wallClock.now());
  facts.programVersion = CADENCE_VERSION;
  facts.moduleType = run.state.settings.moduleType;
  facts.settings = settingsText(run.state.settings);
  softly(run, r.windowTableFailed, [&] {
    r.windowTable = run.services.results.openTable(windowTableName(run));
    // Mode O starts the table anew, but never under another run that is writing it: that
    // run's rows stay, and this run's are added after them.
    if (run.state.settings.dataFileMode == "O" && r.windowTable->startAnew(windowTableHeader()))
      return;
    if (run.state.settings.dataFileMode == "O")
      r.notes.push_back(windowTableName(run) +
                        " not started anew: another run is writing it; this run's rows were "
                        "added to it");
    r.windowTable->append(windowTableHeader(), "");
  });
}

void recordWindow(Run& run) {
  RunResults& r = run.state.results;
  if (!r.begun) return;
  r.record.windows.push_back(windowRecord(run));
  softly(run, r.windowTableFailed, [&] {
    r.windowTable->append(windowTableHeader(), windowTableRow(r.record.windows.back()));
  });
}

void writeReport(Run& run) {
  RunResults& r = run.state.results;
  if (!r.begun) return;
  softly(run, r.reportFailed, [&] {
    auto file = run.services.results.open(reportName(run), OpenMode::Replace);
    file->write(renderReport(r.record));
    file->close();
  });
}

void endResults(Run& run, const std::string& ending) {
  RunResults& r = run.state.results;
  if (!r.begun || r.ended) return;
  r.ended = true;
  r.record.facts.ending = ending;
  // A run that ended before its first window still names its port.
  if (!r.adapterKnown) r.record.facts.adapter = run.services.serial.adapterFacts();
  softly(run, r.runsTableFailed, [&] {
    run.services.results.openTable(runsTableName(run))
        ->append(runsTableHeader(), runsTableRow(r.record.facts));
  });
  r.windowTable.reset();
  writeReport(run);
}

std::string resultsFailureLine(const Run& run) {
  const std::vector<std::string>& failures = run.state.results.failures;
  if (failures.empty()) return "";
  std::string line = "results not written: ";
  for (std::size_t i = 0; i < failures.size(); ++i) line += (i ? "; " : "") + failures[i];
  return line;
}

std::string resultsNoteLine(const Run& run) {
  const std::vector<std::string>& notes = run.state.results.notes;
  std::string line;
  for (std::size_t i = 0; i < notes.size(); ++i) line += (i ? "; " : "results: ") + notes[i];
  return line;
}

}  // namespace cadence
