/*
 * Joins the column-tracking writer to the console, servicing the keys before each operation
 * touches it.
 */
#include "platform/screen.h"

#include "platform/console.h"
#include "platform/key_events.h"

namespace cadence {

Screen::Screen(Console& console, KeyEvents& keys)
    : TextWriter([&console](std::string_view text) { console.write(text); },
                 Options{"\n", kWidth, nullptr, [&console] { console.endLine(); }},
                 [&keys] { keys.service(); }),
      console_(console),
      keys_(keys) {}

void Screen::clear() {
  keys_.service();
  console_.clearText();
  // The console moved the cursor without the writer, whose zones and line fit would otherwise
  // count from the old column.
  setColumn(1);
}

void Screen::at(int row, int column) {
  keys_.service();
  console_.placeCursor(row, column);
  setColumn(column);
}

bool Screen::readLine(std::string& line) {
  keys_.service();
  const bool got = console_.readLine(line);
  setColumn(1);
  return got;
}

}  // namespace cadence
