#pragma once

#include <string>
#include <string_view>

namespace cadence {

/// The screen the program is laid out for: 80 columns, the text rows 1 to 24 that scroll,
/// and the status line on row 25 below them.
inline constexpr int kScreenColumns = 80;
inline constexpr int kStatusRow = 25;
inline constexpr int kTextRows = kStatusRow - 1;

/// The text console: rows 1 to 24 scroll, row 25 holds the status line. An interface
/// so tests can record the screen and script the answers.
class Console {
 public:
  virtual ~Console() = default;
  /// Writes text at the cursor. "\n" ends a line. On a terminal, text may show every
  /// byte outside printable ASCII as '?' (one column each), a line end included; line
  /// ends the program means go through endLine().
  virtual void write(std::string_view text) = 0;
  /// Ends the line: the cursor goes to column 1 of the next row.
  virtual void endLine() { write("\n"); }
  /// Clears rows 1 to 24; the cursor goes to row 1, column 1.
  virtual void clearText() = 0;
  /// Places the cursor (rows and columns from 1).
  virtual void placeCursor(int row, int column) = 0;
  /// Reads one answer line after its prompt was written; the line is echoed and the
  /// cursor ends at the start of the next line. F9/F10 typed meanwhile are latched as
  /// key events, never part of the answer. Returns false at the end of input.
  virtual bool readLine(std::string& line) = 0;
  /// True when an operator sits at a terminal (stdin and stdout are terminals).
  virtual bool interactive() const = 0;
  /// Waits for one key pressed after the wait began (used only by the fatal error report).
  virtual void waitAnyKey() = 0;
};

}  // namespace cadence
