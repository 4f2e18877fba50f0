// Writes the report of a fixed run record (the full one, or the crowded one) to the file named on
// the command line, as the input of the browser test until a simulated run writes one.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "results/html_report.h"
#include "support/report_records.h"

int main(int argc, char** argv) {
  const std::string which = argc == 3 ? argv[2] : "full";
  if ((argc != 2 && argc != 3) || (which != "full" && which != "crowded")) {
    std::cerr << "usage: write_sample_report REPORT.html [full|crowded]\n";
    return 2;
  }
  const std::filesystem::path path = argv[1];
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << cadence::renderReport(which == "full" ? cadence::testing::fullReportRecord()
                                               : cadence::testing::crowdedReportRecord());
  out.close();
  if (!out) {
    std::cerr << "write_sample_report: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
