#pragma once
// The books a run keeps of its results files, in the results folder when one is set: the
// window table (<name>-windows.csv, a row per window, written as each window ends), the
// runs table (<name>-runs.csv, a row per run, written when the run ends), the run's own
// report (<name>-<start>.html) and the index of every run of the table (<name>.html), both
// rewritten at the end of each pass and of the run. <name> is the data file's name; the
// suffixes are such that no two names give the same file. The tables are the history: a
// run only ever adds its rows to them, whatever the data file's mode. The report sets each
// window beside the same window of the last comparable run, from the tables as they were
// when the run began. The tables may be shared with other runs at the same time: they are
// written under their locks.
//
// They never cost a measurement: a file that fails is noted, left alone for the rest of
// the run, and named in one line once the program's own closing message is out. Without a
// results folder nothing here writes anything. The run driver owns the one object.

#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"
#include "results/history.h"
#include "results/run_record.h"

namespace cadence {

class Run;

class RunResults {
 public:
  explicit RunResults(Run& run) : run_(run) {}
  RunResults(const RunResults&) = delete;
  RunResults& operator=(const RunResults&) = delete;

  /// At the start of the passes: takes the run's start and facts, reads the history, and
  /// opens the window table (begun with its header when new; one of another shape is moved
  /// aside whole and a new one begun).
  void begin();
  /// After a window's result line: its record joins the run's, its row the window table
  /// (flushed at once, so a run that is killed keeps every finished row).
  void recordWindow();
  /// The report of this run so far and the index, each written whole in place of the last.
  void writeReport();
  /// At the end of a run that began its results, once: `ending`, the end time and the
  /// change go into the run's facts, its row into the runs table, and the report is
  /// written a last time.
  void end(const std::string& ending);

  /// The lines the end tells on stderr, after the program's own closing message: why the
  /// data file failed to open where it did (with or without a results folder), where the
  /// report is, what else happened to the results files (a table moved aside or
  /// removed), and each file that failed and why.
  std::vector<std::string> closingLines() const;

  /// This run as recorded so far.
  const RunRecord& record() const { return record_; }

 private:
  bool enabled() const;
  std::string baseName() const;
  template <class Write>
  void softly(bool& failed, Write write);
  void claimReportName();

  Run& run_;
  RunRecord record_;
  History history_;
  double startClock_ = 0;  // the run clock at the start, for the duration
  bool begun_ = false;
  bool ended_ = false;
  std::string reportName_;
  /// The window table, open from the start of the results to their end.
  std::unique_ptr<SharedTable> windowTable_;

  /// A file that failed once is not written again; each failure is told once, at the end.
  bool windowTableFailed_ = false;
  bool runsTableFailed_ = false;
  bool reportFailed_ = false;
  bool indexFailed_ = false;
  std::vector<std::string> failures_;
  std::vector<std::string> notes_;
};

}  // namespace cadence
