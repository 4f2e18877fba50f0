#include "console/text_writer.h"

#include "formats/number_format.h"

namespace cadence {

namespace {
constexpr int kZoneWidth = 14;
}

void TextWriter::emit(std::string_view text) {
  if (text.empty()) return;
  sink_.write(text);
  const int length = static_cast<int>(text.size());
  if (width_ == 0) {
    column_ += length;
    return;
  }
  // The console wraps long items; a line filled to the last column leaves the cursor
  // waiting at column width + 1 until the next character or line end.
  int position = column_ - 1 + length;
  if (position > width_) position = (position - 1) % width_ + 1;
  column_ = position + 1;
}

void TextWriter::print(std::string_view text) {
  step();
  if (width_ > 0 && column_ > 1 && static_cast<int>(text.size()) > width_ - column_ + 1) {
    newLine();
  }
  emit(text);
}

void TextWriter::printNumber(float value) { print(plainNumber(value)); }

void TextWriter::nextZone() {
  step();
  const int next = ((column_ - 1) / kZoneWidth + 1) * kZoneWidth + 1;
  if (width_ > 0 && next > width_) {
    newLine();
    return;
  }
  emit(std::string(static_cast<std::size_t>(next - column_), ' '));
}

void TextWriter::toColumn(int n) {
  step();
  if (column_ > n) {
    newLine();
  }
  if (n > column_) emit(std::string(static_cast<std::size_t>(n - column_), ' '));
}

void TextWriter::blanks(int n) {
  step();
  if (n > 0) emit(std::string(static_cast<std::size_t>(n), ' '));
}

void TextWriter::endLine() {
  step();
  newLine();
}

void TextWriter::newLine() {
  sink_.lineEnd();
  column_ = 1;
}

}  // namespace cadence
