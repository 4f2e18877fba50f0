#pragma once
// The configuration line: six fields, texts in double quotes, numbers as the shortest text of
// at most seven significant digits (compactNumber), separated by commas, ended by CR LF. The
// fields, in order: moduleType, portName, dataDrive, dataFileMode, windowSeconds and baudSteps of
// the settings; the data-file name and the checksum flag are not kept.

#include <string>

#include "state/run_state.h"

namespace cadence {

/// The line as written (without its CR LF): port and drive keep their first character.
std::string formatConfiguration(const RunSettings& settings);

/// Reads the six fields into `settings`, leaving its other members alone; false when the
/// text ends before the sixth begins. A field ends at a comma or a line end (CR, CR LF or
/// LF); an empty or non-numeric number field reads as 0; a number is the nearest
/// single-precision value of its text.
bool parseConfiguration(const std::string& text, RunSettings& settings);

}  // namespace cadence
