#pragma once
// The names of the results tables, from the data file's name: the one rule the program
// writes them by and the comparison finds them by, so that the two never disagree.

#include <string>
#include <string_view>

namespace cadence {

/// The window table of the data file `dataFileName` (its name, without drive or ".dat").
std::string windowTableName(std::string_view dataFileName);

/// The runs table of the data file `dataFileName`.
std::string runsTableName(std::string_view dataFileName);

/// The runs table that goes with the window table named `windowTable` (a file name
/// without its folder); empty when `windowTable` is no name that windowTableName() gives.
std::string runsTableBeside(std::string_view windowTable);

}  // namespace cadence
