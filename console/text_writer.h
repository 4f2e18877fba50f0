#pragma once
// One writer for the console and the text files alike. It tracks the output column so
// that print zones, column moves and (on the console only) the 80-column line fit come
// out the same everywhere.

#include <string>
#include <string_view>

namespace cadence {

/// Where a text writer's output goes: the console or a file channel.
class TextSink {
 public:
  /// The bytes of a text item, or the blanks that move to a column.
  virtual void write(std::string_view text) = 0;
  /// Ends the line: "\r\n" in a file, the console's own line end.
  virtual void lineEnd() = 0;
  /// The step boundary that comes before every operation of the writer (the function
  /// keys are acted on there).
  virtual void boundary() = 0;

 protected:
  ~TextSink() = default;
};

class TextWriter {
 public:
  /// `width` 0: no line fit (files); 80 on the console.
  TextWriter(TextSink& sink, int width) : sink_(sink), width_(width) {}

  /// Prints a text item; on the console an item that does not fit in the rest of the
  /// line starts on the next line, unless the cursor is at column 1.
  void print(std::string_view text);
  /// Prints a number as a plain number (" 60 ").
  void printNumber(float value);
  /// Moves to the next print zone (columns 1, 15, 29, ... every 14).
  void nextZone();
  /// Prints blanks until the next character goes to column n; when already past it,
  /// ends the line first and then prints n - 1 blanks.
  void toColumn(int n);
  /// Prints exactly n blanks.
  void blanks(int n);
  void endLine();

  /// The column the next character goes to (from 1).
  int column() const { return column_; }
  /// Tells the writer where the cursor is after it was placed from outside.
  void setColumn(int column) { column_ = column; }

 private:
  void emit(std::string_view text);
  void step() { sink_.boundary(); }
  void newLine();

  TextSink& sink_;
  int width_;
  int column_ = 1;
};

}  // namespace cadence
