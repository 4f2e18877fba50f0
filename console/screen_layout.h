#pragma once
// How the screen is laid out on a terminal of a given size, and the screen model moved to
// another layout when the size changes: the terminal adapter asks the size, this says what
// to do with it.

#include <string>

#include "platform/console.h"

namespace cadence {

class ScreenModel;

/// How output to a terminal is driven.
struct ScreenLayout {
  bool screen = false;  ///< VT100 sequences, a status line and a redraw after a stop
  int statusRow = kStatusRow;
  int rows = 0;        ///< of the terminal, 0 when unknown
  std::string notice;  ///< the line a terminal too small for the screen gets first
};

/// The layout on a terminal whose type takes the screen's control sequences, `columns`
/// wide and `rows` high (0 for a size the terminal does not know, which gets the screen).
/// One of fewer than kScreenColumns columns or kTextRows rows gets plain output and the
/// notice; one of exactly kTextRows rows has the status line on its last row.
ScreenLayout screenLayoutFor(int columns, int rows);

/// The model laid out for another status row: the status line moves with it, and the text
/// rows keep their last rows (and the cursor its place among them).
ScreenModel withStatusRow(const ScreenModel& old, int statusRow);

}  // namespace cadence
