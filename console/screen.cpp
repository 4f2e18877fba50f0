/*
 * Passes the text writer's output to the console and services the keys before each operation, so a
 * handler may run first. setColumn() comes last, replacing whatever column a handler's own
 * printing left in the writer.
 */
#include "console/screen.h"

#include "console/key_events.h"

namespace cadence {

Screen::Screen(Console& console, KeyEvents& keys)
    : TextWriter(*this, kScreenColumns), console_(console), keys_(keys) {}

void Screen::write(std::string_view text) { console_.write(text); }

void Screen::lineEnd() { console_.endLine(); }

void Screen::boundary() { keys_.service(); }

void Screen::clear() {
  keys_.service();
  console_.clearText();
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
