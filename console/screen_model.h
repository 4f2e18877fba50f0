#pragma once
// What the console's screen holds, kept beside the terminal so that it can be drawn again
// after the program was stopped and continued (the shell wrote over it meanwhile).
//
// 80 columns; the text rows scroll at the last text row and the status row below them
// stays. Fed with the bytes as they are shown: printable ASCII, '\n' ends a line, '\b'
// goes back one column, '\r' to column 1; other control bytes (the bell) take no room.

#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"

namespace cadence {

/// Every byte outside printable ASCII (0x20 to 0x7E) as one '?', so text from outside
/// (module replies, answers, file fields) takes the columns it is counted for and cannot
/// move the cursor or reprogram the terminal.
std::string printableOnly(std::string_view text);

class ScreenModel {
 public:
  static constexpr int kColumns = kScreenColumns;

  /// `statusRow` is the row below the text rows: 25 on a 25-row screen, 24 on one of 24.
  explicit ScreenModel(int statusRow = kStatusRow);

  void write(std::string_view shown);
  /// Blanks the text rows; the status row stays. The cursor goes home.
  void clearText();
  void placeCursor(int row, int column);

  int statusRow() const { return statusRow_; }
  /// The text of a row (1 to the status row), without trailing blanks.
  std::string row(int r) const;
  int cursorRow() const { return row_; }
  int cursorColumn() const { return column_; }
  /// The last column was written and the cursor waits there for the next character,
  /// which goes to the start of the next row.
  bool pendingWrap() const { return pendingWrap_; }

 private:
  void lineFeed();
  void put(char c);

  int statusRow_;
  std::vector<std::string> cells_;  // row r is cells_[r - 1]
  int row_ = 1;
  int column_ = 1;
  bool pendingWrap_ = false;
};

}  // namespace cadence
