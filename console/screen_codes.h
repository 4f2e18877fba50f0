#pragma once
// The VT100 control sequences the console uses, and what stands in for them when the
// output is not a terminal, as plain functions so they can be checked byte for byte.
//
// The status line sits on row 25, below the text rows 1 to 24; on a screen of exactly 24
// rows it sits on row 24 and rows 1 to 23 hold the text.

#include <string>
#include <string_view>

#include "platform/console.h"

namespace cadence {

class ScreenModel;

inline constexpr std::string_view kScrollReset = "\x1b[r";
inline constexpr std::string_view kEraseLine = "\x1b[2K";  // EL, the whole line
inline constexpr std::string_view kEraseBelow = "\x1b[J";  // ED, cursor to the end

/// Moves the cursor (CUP); rows and columns from 1.
std::string cursorTo(int row, int column);

/// Rows 1 to the row above the status line scroll (DECSTBM).
std::string scrollTextRows(int statusRow = kStatusRow);

/// Blanks the text rows (those above the status row) one by one, leaving the status row
/// alone, and homes the cursor.
std::string clearTextRows(int statusRow = kStatusRow);

/// Puts the terminal back for the shell: the whole screen scrolls again and the cursor
/// sits on a fresh line below the status line.
std::string screenRestore(int statusRow = kStatusRow);

/// Draws the whole screen as the model holds it (after the shell wrote over it) and puts
/// the cursor back where it was. `terminalRows` above the status row are blanked too.
std::string redrawScreen(const ScreenModel& model, int terminalRows);

/// Cursor placement on output that is not a terminal: a line end and blanks up to the
/// column, so the column the next text starts at is still right.
std::string plainCursorTo(int column);

/// The one line a terminal too small for the screen gets before the plain output.
std::string terminalTooSmall(int columns, int rows);

}  // namespace cadence
