#pragma once
// The results files beside the data file, in the results folder when one is set: the
// window table (<name>-windows.csv, a row per window, written as each window ends), the
// runs table (<name>-runs.csv, a row per run, written when the run ends), the run's own
// report (<name>-<start>.html) and the index of every run of the table (<name>.html), both
// rewritten at the end of each pass and of the run. <name> is the data file's name; the
// suffixes are such that no two names give the same file. The report sets each window
// beside the same window of the last comparable run, from the tables as they were when the
// run began. The tables may be shared with other runs at the same time: they are written
// under their locks, and a run keeps its window table open while it writes it.
//
// They never cost a measurement: a file that fails is noted, left alone for the rest of
// the run, and named in one line once the program's own closing message is out. Without a
// results folder nothing here writes anything.

#include <string>

namespace cadence {

class Run;

/// At the start of the passes: takes the start time and the run's facts, and opens the
/// window table: started anew when the data file is overwritten (mode "O") unless another
/// run is writing it, rows added to the one there otherwise, the header only when that
/// file is new or empty.
void beginResults(Run& run);

/// After a window's result line: its record joins the run's, its row the window table
/// (flushed at once, so a run that is killed keeps every finished row).
void recordWindow(Run& run);

/// The report of this run so far and the index, each written whole in place of the last.
void writeReport(Run& run);

/// At the end of a run that began its results, once: `ending` goes into the run's facts,
/// its row into the runs table (the header only when that file is new or empty) and the
/// report is written a last time.
void endResults(Run& run, const std::string& ending);

/// One line naming each results file that failed and why; empty when none did.
std::string resultsFailureLine(const Run& run);

/// One line naming why the data file failed to open, each time the drive notice came up
/// (a reason repeated in a row told once); empty when it never failed.
std::string driveFailureLine(const Run& run);

/// One line of what else the end tells of the results files (a window table that another
/// run was writing, so mode O did not start it anew); empty when there is nothing.
std::string resultsNoteLine(const Run& run);

}  // namespace cadence
