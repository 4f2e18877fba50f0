// Writes the report of a fixed run record to the file named on the command line, as an input
// of the browser test: the full one, the crowded one, one whose rates are all equal, one
// that measured two bauds, or the full one set beside an earlier run.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "results/html_report.h"
#include "support/report_records.h"

int main(int argc, char** argv) {
  using namespace cadence::testing;
  const std::string which = argc == 3 ? argv[2] : "full";
  cadence::RunRecord record;
  std::vector<cadence::WindowChange> changes;
  if (which == "full") {
    record = fullReportRecord();
  } else if (which == "crowded") {
    record = crowdedReportRecord();
  } else if (which == "equal") {
    record = equalRatesReportRecord();
  } else if (which == "two-bauds") {
    record = twoBaudReportRecord();
  } else if (which == "compared") {
    record = fullReportRecord();
    // An earlier run whose module took 1 ms longer to answer the data commands.
    changes =
        changesAgainst(earlierRunOf(record, "2026-12-23T18:02:11+01:00", 1.0, "DATA"), record);
  }
  if ((argc != 2 && argc != 3) || record.windows.empty()) {
    std::cerr << "usage: write_sample_report REPORT.html [full|crowded|equal|two-bauds|compared]\n";
    return 2;
  }
  const std::filesystem::path path = argv[1];
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << cadence::renderReport(record, changes);
  out.close();
  if (!out) {
    std::cerr << "write_sample_report: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
