#pragma once
// The console as the run writes to it: the text writer at 80 columns with the line fit,
// cursor placement, and answer lines; every operation a step boundary for the keys.

#include <string>

#include "platform/text_writer.h"

namespace cadence {

class Console;
class KeyEvents;

class Screen : public TextWriter {
 public:
  static constexpr int kWidth = 80;
  static constexpr int kStatusRow = 25;

  Screen(Console& console, KeyEvents& keys);

  /// Clears rows 1 to 24; the cursor goes to row 1, column 1.
  void clear();
  /// Places the cursor.
  void at(int row, int column);
  /// Reads one answer line (after the prompt was printed). False at the end of input.
  bool readLine(std::string& line);

 private:
  Console& console_;
  KeyEvents& keys_;
};

}  // namespace cadence
