/*
 * Builds cursor and erase sequences as strings and writes nothing itself.
 */
#include "platform/posix_screen_codes.h"

namespace cadence {

namespace {
constexpr int kStatusRow = 25;
constexpr int kLastTextRow = 24;
}  // namespace

std::string cursorTo(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

std::string clearRows1To24() {
  std::string out;
  for (int row = 1; row <= kLastTextRow; ++row) {
    out += cursorTo(row, 1);
    out += kEraseLine;
  }
  out += cursorTo(1, 1);
  return out;
}

std::string screenRestore() {
  std::string out(kScrollReset);
  // The scroll reset also homes the cursor, so this move has to follow it.
  out += cursorTo(kStatusRow, 1);
  out += '\n';
  return out;
}

std::string plainCursorTo(int column) {
  std::string out = "\n";
  // Column 5 gives four blanks; the guard keeps 0 from becoming a huge unsigned count.
  if (column > 1) out.append(static_cast<std::size_t>(column - 1), ' ');
  return out;
}

}  // namespace cadence
