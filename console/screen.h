#pragma once
// The console as the run writes to it: the text writer at 80 columns with the line fit,
// cursor placement, and answer lines; every operation a step boundary for the keys.

#include <string>

#include "console/text_writer.h"
#include "platform/console.h"

namespace cadence {

class KeyEvents;

class Screen : private TextSink, public TextWriter {
 public:
  static constexpr int kStatusRow = cadence::kStatusRow;

  Screen(Console& console, KeyEvents& keys);

  /// Clears the text rows (1 to 24); the cursor goes to row 1, column 1.
  void clear();
  /// Places the cursor.
  void at(int row, int column);
  /// Reads one answer line (after the prompt was printed). False at the end of input.
  bool readLine(std::string& line);

 private:
  void write(std::string_view text) override;
  void lineEnd() override;
  void boundary() override;

  Console& console_;
  KeyEvents& keys_;
};

}  // namespace cadence
