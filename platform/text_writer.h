#pragma once
// One writer for the console and the text files alike. It tracks the output column so
// that print zones, column moves and (on the console only) the 80-column line fit come
// out the same everywhere.

#include <functional>
#include <string>
#include <string_view>

namespace cadence {

class TextWriter {
 public:
  using Output = std::function<void(std::string_view)>;
  using Boundary = std::function<void()>;

  struct Options {
    std::string lineEnd = "\r\n";
    int width = 0;                                 ///< 0: no line fit (files); 80 on the console
    std::function<void()> afterLineEnd = nullptr;  ///< runs after each line end
    /// Writes a line end in place of output(lineEnd) when set (the console has its own).
    std::function<void()> writeLineEnd = nullptr;
  };

  TextWriter(Output output, Options options, Boundary boundary = nullptr);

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
  void step() {
    if (boundary_) boundary_();
  }
  void lineEnd();

  Output output_;
  Options options_;
  Boundary boundary_;
  int column_ = 1;
};

}  // namespace cadence
