#pragma once

#include <string>

namespace cadence {

/// The command line as one text: the arguments joined by single blanks, leading blanks
/// removed, the letters a to z turned into capitals.
std::string commandLineText(int argc, const char* const* argv);

}  // namespace cadence
