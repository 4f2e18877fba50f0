#pragma once
// The VT100 control sequences the console uses, and what stands in for them when the
// output is not a terminal, as plain functions so they can be checked byte for byte.

#include <string>
#include <string_view>

namespace cadence {

inline constexpr std::string_view kScrollRows1To24 = "\x1b[1;24r";  // DECSTBM
inline constexpr std::string_view kScrollReset = "\x1b[r";
inline constexpr std::string_view kEraseLine = "\x1b[2K";  // EL, the whole line

/// Moves the cursor (CUP); rows and columns from 1.
std::string cursorTo(int row, int column);

/// Blanks rows 1 to 24 one by one, leaving row 25 alone, and homes the cursor.
std::string clearRows1To24();

/// Puts the terminal back for the shell: the whole screen scrolls again and the cursor
/// sits on a fresh line below the status line.
std::string screenRestore();

/// Cursor placement on output that is not a terminal: a line end and blanks up to the
/// column, so the column the next text starts at is still right.
std::string plainCursorTo(int column);

}  // namespace cadence
