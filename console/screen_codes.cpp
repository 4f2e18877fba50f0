/*
 * Builds the byte strings that place the cursor, erase rows and redraw the screen. Each function
 * returns its string and leaves the sending to the caller, and no state is kept between calls. The
 * sequences are assembled from cursorTo and the constants of the header, and redrawScreen takes
 * the rows and the cursor from a ScreenModel.
 */
#include "console/screen_codes.h"

#include "console/screen_model.h"

namespace cadence {

std::string cursorTo(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

std::string scrollTextRows(int statusRow) {
  return "\x1b[1;" + std::to_string(statusRow - 1) + "r";
}

std::string clearTextRows(int statusRow) {
  std::string out;
  for (int row = 1; row < statusRow; ++row) {
    out += cursorTo(row, 1);
    out += kEraseLine;
  }
  out += cursorTo(1, 1);
  return out;
}

std::string screenRestore(int statusRow) {
  // The scroll reset comes first because it also moves the cursor home, and because the line feed
  // on the status row must be free to scroll the whole screen.
  std::string out(kScrollReset);
  out += cursorTo(statusRow, 1);
  out += '\n';
  return out;
}

std::string redrawScreen(const ScreenModel& model, int terminalRows) {
  std::string out;
  const int statusRow = model.statusRow();
  if (terminalRows > statusRow) {
    out += cursorTo(statusRow + 1, 1);
    out += kEraseBelow;
  }
  for (int row = 1; row <= statusRow; ++row) {
    out += cursorTo(row, 1);
    out += kEraseLine;
    out += model.row(row);
  }
  const int row = model.cursorRow();
  if (model.pendingWrap()) {
    // The last column written again leaves the cursor waiting there as it was.
    const std::string text = model.row(row);
    // row() drops trailing blanks, so a text shorter than 80 means the last cell holds a blank.
    const char last = text.size() >= static_cast<std::size_t>(ScreenModel::kColumns)
                          ? text[static_cast<std::size_t>(ScreenModel::kColumns - 1)]
                          : ' ';
    out += cursorTo(row, ScreenModel::kColumns);
    out += last;
  } else {
    out += cursorTo(row, model.cursorColumn());
  }
  return out;
}

std::string plainCursorTo(int column) {
  std::string out = "\n";
  // Column 15 gives 14 blanks; the guard keeps a column below 1 from turning into a huge unsigned
  // count.
  if (column > 1) out.append(static_cast<std::size_t>(column - 1), ' ');
  return out;
}

std::string terminalTooSmall(int columns, int rows) {
  return "Terminal too small (" + std::to_string(columns) + "x" + std::to_string(rows) +
         "): 80 columns and 24 rows needed\n";
}

}  // namespace cadence
