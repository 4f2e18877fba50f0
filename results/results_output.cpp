#include "results/results_output.h"

#include "formats/local_time.h"
#include "measure/window_figures.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/platform_settings.h"
#include "platform/serial_port.h"
#include "platform/wall_clock.h"
#include "results/html_report.h"
#include "results/rate_comparison.h"
#include "results/results_table.h"
#include "results/results_text.h"
#include "results/run_index.h"
#include "results/table_names.h"
#include "results/table_reader.h"
#include "state/run.h"

namespace cadence {

namespace {

bool enabled(const Run& run) { return !run.services.platform.resultsFolder.empty(); }

std::string baseName(const Run& run) { return run.state.settings.dataFileName; }

// Runs one write of a results file. A failure marks the file failed, so it is not tried
// again, and is kept for the line at the end; it never reaches the run.
template <class Write>
void softly(Run& run, bool& failed, Write write) {
  if (failed) return;
  try {
    write();
  } catch (const FatalError& error) {
    failed = true;
    run.state.results.failures.push_back(std::string(error.what()) + " in " + error.place());
  } catch (const std::exception& error) {
    failed = true;
    run.state.results.failures.push_back(error.what());
  }
}

// A table of the runs before this one, or none; a failure says that it was a read.
std::optional<std::string> readBack(Run& run, const std::string& name) {
  try {
    return run.drives.readResult(name);
  } catch (const FatalError& error) {
    throw FatalError(std::string("not read: ") + error.what(), error.place());
  }
}

// The name of this run's report: after its start, and a number after that in the rare
// case that a report of that name is there already (two runs in one second).
std::string freeReportName(Run& run, const std::string& runStart) {
  std::string name = reportFileName(baseName(run), runStart);
  try {
    for (std::size_t n = 2; n < 100 && run.drives.readResult(name); ++n)
      name = reportFileName(baseName(run), runStart, n);
  } catch (const FatalError&) {
    // A name that cannot be read is taken; writing it tells what is wrong with it.
  }
  return name;
}

// The run settings as one text for the runs table and the report.
std::string settingsText(const RunSettings& s) {
  std::string port = s.portName;
  if (!port.empty() && port.back() == ':') port.pop_back();
  std::string drive = s.dataDrive;
  for (char& c : drive)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return "type " + s.moduleType + ", port COM" + port + ", data file " + drive + s.dataFileName +
         ".dat mode " + s.dataFileMode + ", window " + shortestText(s.windowSeconds) +
         " s, baud steps " + shortestText(s.baudSteps) +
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
  // The runs before this one, read before a new window table replaces the old one.
  std::string windowTable, runsTable;
  bool windowsUnread = false, runsUnread = false;
  softly(run, windowsUnread,
         [&] { windowTable = readBack(run, windowTableName(baseName(run))).value_or(""); });
  softly(run, runsUnread,
         [&] { runsTable = readBack(run, runsTableName(baseName(run))).value_or(""); });
  bool historyFailed = false;
  softly(run, historyFailed, [&] {
    r.history = readResultsTables(windowTable, runsTable).runs;
    for (const IndexEntry& entry : historyEntries(baseName(run), r.history))
      r.historyRows.push_back(indexRow(entry));
  });
  r.reportName = freeReportName(run, facts.runStart);
  softly(run, r.windowTableFailed, [&] {
    r.windowTable = run.drives.openResultTable(windowTableName(baseName(run)));
    // Mode O starts the table anew, but never under another run that is writing it: that
    // run's rows stay, and this run's are added after them.
    if (replacesDataFile(run.state.settings) && r.windowTable->startAnew(windowTableHeader()))
      return;
    if (replacesDataFile(run.state.settings))
      r.notes.push_back(windowTableName(baseName(run)) +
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
  std::vector<WindowChange> changes;
  softly(run, r.reportFailed, [&] {
    changes = compareWithHistory(r.history, r.record);
    auto file = run.drives.openResult(r.reportName, OpenMode::Replace);
    file->write(renderReport(r.record, changes));
    file->close();
  });
  softly(run, r.indexFailed, [&] {
    auto file = run.drives.openResult(indexFileName(baseName(run)), OpenMode::Replace);
    // This run is the newest: it started after every run the tables held when it began.
    std::vector<std::string> rows = {indexRow({r.record.facts, r.reportName, changes, !r.ended})};
    rows.insert(rows.end(), r.historyRows.begin(), r.historyRows.end());
    file->write(renderIndex(baseName(run), rows));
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
    run.drives.openResultTable(runsTableName(baseName(run)))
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

std::string driveFailureLine(const Run& run) {
  const RunFacts& facts = run.state.results.record.facts;
  if (facts.driveFailures.empty()) return "";
  return "data file not opened: " + joinedDriveFailures(facts);
}

std::string resultsNoteLine(const Run& run) {
  const std::vector<std::string>& notes = run.state.results.notes;
  std::string line;
  for (std::size_t i = 0; i < notes.size(); ++i) line += (i ? "; " : "results: ") + notes[i];
  return line;
}

}  // namespace cadence
