#include "results/table_names.h"

namespace cadence {

// The names of a data file's results files: its name and a suffix of each file's own. No
// suffix is the end of another, so no two data-file names (nor the two tables of one) ever
// give the same file: "x-runs" has its window table in x-runs-windows.csv, never in the
// runs table x-runs.csv of "x".
std::string windowTableName(std::string_view dataFileName) {
  return std::string(dataFileName) + "-windows.csv";
}

std::string runsTableName(std::string_view dataFileName) {
  return std::string(dataFileName) + "-runs.csv";
}

std::string runsTableBeside(std::string_view windowTable) {
  // The data file's name is whatever windowTableName() puts around it: found from the
  // name of a marker, and taken only when it gives `windowTable` back.
  static constexpr std::string_view kMarker = "\x01";
  const std::string pattern = windowTableName(kMarker);
  const std::size_t at = pattern.find(kMarker);
  const std::string_view before = std::string_view(pattern).substr(0, at);
  const std::string_view after = std::string_view(pattern).substr(at + kMarker.size());
  if (windowTable.size() <= before.size() + after.size() || !windowTable.starts_with(before) ||
      !windowTable.ends_with(after))
    return {};
  const std::string_view dataFileName =
      windowTable.substr(before.size(), windowTable.size() - before.size() - after.size());
  if (windowTableName(dataFileName) != windowTable) return {};
  return runsTableName(dataFileName);
}

}  // namespace cadence
