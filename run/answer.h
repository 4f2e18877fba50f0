#pragma once
// How one typed answer line becomes a setting.

#include <string>

namespace cadence {

/// A text answer: leading blanks and tabs skipped; a double-quoted answer is what
/// stands between the quotes; otherwise the text up to the end, trailing blanks
/// removed. Returns false when something is left over (a comma and more): the
/// question is asked again.
bool parseTextAnswer(const std::string& line, std::string& answer);

/// A number answer: the text read as the nearest single-precision value (3600.0002 gives
/// 3600.000244, above 3600); an empty line gives 0. Returns false for anything that is not one
/// number (letters, a leftover, a value out of range).
bool parseNumberAnswer(const std::string& line, float& answer);

}  // namespace cadence
