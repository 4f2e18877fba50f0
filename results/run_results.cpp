#include "results/run_results.h"

#include "formats/local_time.h"
#include "measure/window_figures.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/platform_settings.h"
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

// The name a table of another shape is moved to: it says so, and the moment it was moved.
std::string asideName(const std::string& table, const std::string& runStart) {
  const std::size_t dot = table.rfind('.');
  std::string stamp;
  for (const char c : runStart)
    if (c != ':') stamp += c;
  return table.substr(0, dot) + ".other-shape-" + stamp + table.substr(dot);
}

// How many names a report tries when others of the same start are there.
constexpr std::size_t kReportNames = 100;

}  // namespace

bool RunResults::enabled() const { return !run_.services.platform.resultsFolder.empty(); }

std::string RunResults::baseName() const { return run_.state.settings.dataFileName; }

// Runs one write of a results file. A failure marks the file failed, so it is not tried
// again, and is kept for the line at the end; it never reaches the run.
template <class Write>
void RunResults::softly(bool& failed, Write write) {
  if (failed) return;
  try {
    write();
  } catch (const FatalError& error) {
    failed = true;
    failures_.push_back(std::string(error.what()) + " in " + error.place());
  } catch (const std::exception& error) {
    failed = true;
    failures_.push_back(error.what());
  }
}

// The report's name is claimed by making the file, never by looking first: a name that
// another run made is passed over for the next ("-2", "-3", ...).
void RunResults::claimReportName() {
  for (std::size_t n = 1; n <= kReportNames; ++n) {
    reportName_ = reportFileName(baseName(), record_.facts.runStart, n);
    try {
      // The page of a run under way, so that the name never leads nowhere.
      auto file = run_.drives.openResult(reportName_, OpenMode::CreateNew);
      file->write(renderReport(record_, {}));
      file->close();
      return;
    } catch (const FatalError& error) {
      if (std::string(error.what()) == "File already exists") continue;
      // Any other failure is the report's: it is not tried again.
      reportFailed_ = true;
      failures_.push_back(std::string(error.what()) + " in " + error.place());
      return;
    }
  }
}

void RunResults::begin() {
  if (!enabled() || begun_) return;
  begun_ = true;
  RunFacts& facts = record_.facts;
  facts.runStart = iso8601Milliseconds(run_.services.wallClock.now());
  facts.host = run_.services.platform.hostName;
  facts.programVersion = CADENCE_VERSION;
  facts.moduleType = run_.state.settings.moduleType;
  facts.settings = settingsText(run_.state.settings);
  facts.driveFailures = run_.state.driveFailures;
  startClock_ = run_.services.clock.now();
  // Pages that a killed run left half-written go.
  run_.drives.removeAbandonedResults(baseName(), ".html");

  // The runs before this one, read before a table of another shape is moved aside.
  bool historyFailed = false;
  softly(historyFailed, [&] {
    try {
      std::unique_ptr<InputFile> windows = run_.drives.readResult(windowTableName(baseName()));
      std::unique_ptr<InputFile> runs = run_.drives.readResult(runsTableName(baseName()));
      history_ = readHistory(windows.get(), runs.get(), facts);
    } catch (const FatalError& error) {
      throw FatalError(std::string("not read: ") + error.what(), error.place());
    }
  });
  const std::string windows = windowTableName(baseName());
  const std::string windowsAside = asideName(windows, facts.runStart);
  softly(windowTableFailed_, [&] {
    windowTable_ = run_.drives.openResultTable(windows, windowTableHeader(), windowsAside);
    // The start is taken under the table's lock, which is held into the next
    // millisecond: no two runs of this table on this host share their start.
    windowTable_->takeMoment(
        [&] { facts.runStart = iso8601Milliseconds(run_.services.wallClock.now()); });
    if (windowTable_->movedAside())
      notes_.push_back(windows +
                       " had another shape (another version's columns, or edited): "
                       "moved aside whole to " +
                       windowsAside + ", and a new one begun");
  });
  claimReportName();
}

void RunResults::recordWindow() {
  if (!begun_) return;
  WindowRecord window = windowRecord(run_);
  window.runStart = record_.facts.runStart;
  window.host = record_.facts.host;
  if (record_.windows.empty() && run_.state.tally.firstAdapter)
    record_.facts.adapter = *run_.state.tally.firstAdapter;
  record_.windows.push_back(std::move(window));
  softly(windowTableFailed_, [&] { windowTable_->append(windowTableRow(record_.windows.back())); });
}

void RunResults::writeReport() {
  if (!begun_) return;
  std::vector<WindowChange> changes;
  softly(reportFailed_, [&] {
    changes = compareWithHistory(history_.comparable, record_);
    auto file = run_.drives.openResult(reportName_, OpenMode::Replace);
    file->write(renderReport(record_, changes));
    file->close();
  });
  softly(indexFailed_, [&] {
    // The runs table as it is now: runs that ended while this one ran are listed too.
    std::unique_ptr<InputFile> runs = run_.drives.readResult(runsTableName(baseName()));
    auto file = run_.drives.openResult(indexFileName(baseName()), OpenMode::Replace);
    IndexEntry current{record_.facts, reportName_, summarise(changes), !ended_};
    std::vector<std::string> problems;
    writeIndex(*file, baseName(), runs.get(), history_.unended, current, problems);
    file->close();
  });
}

void RunResults::end(const std::string& ending) {
  if (!begun_ || ended_) return;
  ended_ = true;
  RunFacts& facts = record_.facts;
  facts.ending = ending;
  facts.runEnd = iso8601Milliseconds(run_.services.wallClock.now());
  facts.durationSeconds = std::max(run_.services.clock.now() - startClock_, 0.0);
  facts.report = reportName_;
  facts.driveFailures = run_.state.driveFailures;
  facts.change = summarise(compareWithHistory(history_.comparable, record_));
  // A run that ended before its first window still names its port.
  if (record_.windows.empty()) facts.adapter = run_.services.serial.adapterFacts();
  const std::string runs = runsTableName(baseName());
  const std::string runsAside = asideName(runs, facts.runEnd);
  softly(runsTableFailed_, [&] {
    auto table = run_.drives.openResultTable(runs, runsTableHeader(), runsAside);
    if (table->movedAside())
      notes_.push_back(runs +
                       " had another shape (another version's columns, or edited): "
                       "moved aside whole to " +
                       runsAside + ", and a new one begun");
    table->append(runsTableRow(facts));
  });
  if (windowTable_ && !windowTableFailed_ && windowTable_->wasRemoved())
    notes_.push_back(windowTableName(baseName()) +
                     " was removed while this run wrote it: the rows written before that are "
                     "lost");
  windowTable_.reset();
  writeReport();
}

std::vector<std::string> RunResults::closingLines() const {
  std::vector<std::string> lines;
  // Told whether or not there is a results folder.
  if (!run_.state.driveFailures.empty()) {
    RunFacts facts;
    facts.driveFailures = run_.state.driveFailures;
    lines.push_back("data file not opened: " + joinedDriveFailures(facts));
  }
  if (!begun_) return lines;
  if (!reportFailed_ && !reportName_.empty()) {
    std::string where = run_.services.files.whereIs(FileRoot::Results, reportName_);
    lines.push_back("report: " + (where.empty() ? reportName_ : where));
  }
  if (!notes_.empty()) {
    std::string line;
    for (std::size_t i = 0; i < notes_.size(); ++i) line += (i ? "; " : "results: ") + notes_[i];
    lines.push_back(line);
  }
  if (!failures_.empty()) {
    std::string line = "results not written: ";
    for (std::size_t i = 0; i < failures_.size(); ++i) line += (i ? "; " : "") + failures_[i];
    lines.push_back(line);
  }
  return lines;
}

}  // namespace cadence
