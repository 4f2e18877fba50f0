#include "console/screen_layout.h"

#include <algorithm>

#include "console/screen_codes.h"
#include "console/screen_model.h"

namespace cadence {

namespace {

// The smallest terminal that shows the screen: one of exactly kTextRows rows has the
// status line one row higher, on its last row.
constexpr int kFewestRows = kTextRows;

}  // namespace

ScreenLayout screenLayoutFor(int columns, int rows) {
  ScreenLayout layout;
  layout.rows = rows;
  // A size of 0 is a terminal that does not know its size; it gets the screen.
  if ((columns > 0 && columns < kScreenColumns) || (rows > 0 && rows < kFewestRows)) {
    layout.notice = terminalTooSmall(columns, rows);
    return layout;
  }
  layout.screen = true;
  if (rows == kFewestRows) layout.statusRow = kFewestRows;
  return layout;
}

ScreenModel withStatusRow(const ScreenModel& old, int statusRow) {
  ScreenModel model(statusRow);
  const int oldText = old.statusRow() - 1;
  const int newText = statusRow - 1;
  const int shift = oldText > newText ? oldText - newText : 0;
  for (int row = 1; row <= newText && row + shift <= oldText; ++row) {
    model.placeCursor(row, 1);
    model.write(old.row(row + shift));
  }
  model.placeCursor(statusRow, 1);
  model.write(old.row(old.statusRow()));
  const int cursorRow = old.cursorRow() == old.statusRow()
                            ? statusRow
                            : std::clamp(old.cursorRow() - shift, 1, newText);
  model.placeCursor(cursorRow, old.cursorColumn());
  return model;
}

}  // namespace cadence
