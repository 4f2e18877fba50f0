#pragma once
// The number forms the program prints, as plain functions returning text.

#include <string>

namespace cadence {

/// A number as the console and text files print it: a blank (or "-"), the value to
/// 7 significant digits with trailing zeros dropped, no 0 before the point of a value
/// below 1, the E form when the fixed form needs more than 7 digits, then one blank.
/// 60 -> " 60 ", 0.5 -> " .5 ", -1.5 -> "-1.5 ", 12345678 -> " 1.234568E+07 ".
std::string plainNumber(float value);

/// A fixed field: `width` characters holding the value rounded half-up to `decimals`
/// places from its exact stored value ("###.#" is width 5, decimals 1; "#####" is
/// width 5, decimals 0). A value whose integer part needs more room is written whole
/// with "%" in front. 12.25 -> " 12.3", 1234.5 -> "%1234.5".
std::string fixedNumber(float value, int width, int decimals);

/// A number field of the configuration file: the shortest text of at most seven
/// significant digits that reads back as the value, or, for a value that needs more, its
/// seven digits rounded half-up, without blanks. Such a text may read back as a neighbouring
/// single-precision value (1234.5677 gives "1234.568"). It is in fixed form,
/// with no 0 before the point, whenever that takes at most seven digits (".5", "-1.5",
/// "60", "1234.568", ".005", "9999999"); otherwise in the E form of plainNumber ("1E+07",
/// "1.234568E+07", "1E+20", "1E-09"). An infinity gives "1.701412E+38" (with its sign).
std::string compactNumber(float value);

/// Reads the leading numeric text of `text` from position `pos` (sign, digits, point,
/// digits, exponent with E or D). Returns the number of characters used (0 when the
/// text does not start with a number) and sets `value`; out-of-range values give +-inf.
std::size_t readNumber(const std::string& text, std::size_t pos, float& value);

}  // namespace cadence
