/*
 * Replays shown bytes onto a grid of row strings, keeping the cursor and a wrap that waits after
 * the last column. write() sorts the bytes, put() stores a character and lineFeed() moves down or
 * scrolls. Rows are only as long as what was written to them.
 */
#include "console/screen_model.h"

namespace cadence {

std::string printableOnly(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte > 0x7E) c = '?';
  }
  return out;
}

ScreenModel::ScreenModel(int statusRow)
    : statusRow_(statusRow), cells_(static_cast<std::size_t>(statusRow)) {}

void ScreenModel::lineFeed() {
  pendingWrap_ = false;
  column_ = 1;
  const int lastText = statusRow_ - 1;
  if (row_ == lastText) {
    // The swaps carry the old row 1 down to the last text row, where it is cleared. On the status
    // row neither branch applies, so a line end there only returns to column 1.
    for (int r = 1; r < lastText; ++r)
      cells_[static_cast<std::size_t>(r - 1)].swap(cells_[static_cast<std::size_t>(r)]);
    cells_[static_cast<std::size_t>(lastText - 1)].clear();
  } else if (row_ < statusRow_) {
    ++row_;
  }
}

void ScreenModel::put(char c) {
  if (pendingWrap_) lineFeed();
  std::string& cells = cells_[static_cast<std::size_t>(row_ - 1)];
  // Writing at column 5 of a row holding "ab" first pads it with blanks to 5 cells.
  if (cells.size() < static_cast<std::size_t>(column_))
    cells.resize(static_cast<std::size_t>(column_), ' ');
  cells[static_cast<std::size_t>(column_ - 1)] = c;
  // The 80th character leaves column_ at 80; the 81st triggers the line feed and lands in column
  // 1.
  if (column_ == kColumns) {
    pendingWrap_ = true;
  } else {
    ++column_;
  }
}

void ScreenModel::write(std::string_view shown) {
  for (char c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
      lineFeed();
    } else if (c == '\r') {
      column_ = 1;
      pendingWrap_ = false;
    } else if (c == '\b') {
      if (pendingWrap_) {
        pendingWrap_ = false;  // the cursor waits on the last column itself
      } else if (column_ > 1) {
        --column_;
      }
    } else if (byte >= 0x20 && byte <= 0x7E) {
      put(c);
    }
  }
}

void ScreenModel::clearText() {
  for (int r = 1; r < statusRow_; ++r) cells_[static_cast<std::size_t>(r - 1)].clear();
  row_ = column_ = 1;
  pendingWrap_ = false;
}

void ScreenModel::placeCursor(int row, int column) {
  // Clamping keeps row_ a valid index into cells_ for put().
  row_ = row < 1 ? 1 : row > statusRow_ ? statusRow_ : row;
  column_ = column < 1 ? 1 : column > kColumns ? kColumns : column;
  pendingWrap_ = false;
}

std::string ScreenModel::row(int r) const {
  if (r < 1 || r > statusRow_) return {};
  std::string text = cells_[static_cast<std::size_t>(r - 1)];
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace cadence
