#pragma once
// The run as the report sees it: per pass its commands, each with its window per baud.
// Built once from the record, before any markup, so the chart and the tables read the
// same grouping.

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "results/rate_comparison.h"
#include "results/run_record.h"

namespace cadence {

struct ReportCommand {
  std::size_t number = 0;  ///< its place in each baud step of the pass, from 1
  std::string label;
  std::map<unsigned, const WindowRecord*> byBaud;
  std::map<unsigned, const WindowChange*> changeByBaud;  ///< where an earlier run measured it
};

struct ReportPass {
  bool checksum = false;
  std::vector<const WindowRecord*> windows;  ///< in the order they ran
  std::vector<const WindowChange*> changes;  ///< of each window; null without an earlier rate
  bool compared = false;                     ///< some window has an earlier run's
  std::vector<ReportCommand> commands;
  std::vector<unsigned> bauds;  ///< ascending
};

/// The passes of `record` that measured a window, the plain pass first. A baud step
/// measures the commands in catalogue order, so the n-th window since the baud last
/// changed is command n; labels alone would not do, as two entries may share one.
/// `changes` holds one entry per window of the record, or none at all. The passes point
/// into `record` and `changes`, which must outlive them.
std::vector<ReportPass> passesOf(const RunRecord& record,
                                 const std::vector<WindowChange>& changes = {});

/// "Plain pass" or "Checksum pass".
const char* passName(bool checksum);
/// "plain" or "checksum", for element ids.
const char* passId(bool checksum);

/// The command's label, or "(no label)".
std::string commandLabel(const ReportCommand& command);

}  // namespace cadence
