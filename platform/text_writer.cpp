/*
 * Sends text to the output callback while keeping column_ in step with the cursor. Public calls
 * run the boundary first, then go through emit() and lineEnd(), which advance and reset the
 * column.
 */
#include "platform/text_writer.h"

#include "platform/number_format.h"

namespace cadence {

namespace {
constexpr int kZoneWidth = 14;
}

TextWriter::TextWriter(Output output, Options options, Boundary boundary)
    : output_(std::move(output)), options_(std::move(options)), boundary_(std::move(boundary)) {}

void TextWriter::emit(std::string_view text) {
  if (text.empty()) return;
  output_(text);
  const int length = static_cast<int>(text.size());
  if (options_.width == 0) {
    column_ += length;
    return;
  }
  // The console wraps long items; a line filled to the last column leaves the cursor
  // waiting at column width + 1 until the next character or line end.
  int position = column_ - 1 + length;
  // At width 80 from column 1, 80 characters leave column_ at 81, while 85 wrap to position 5 and
  // leave it at 6.
  if (position > options_.width) position = (position - 1) % options_.width + 1;
  column_ = position + 1;
}

void TextWriter::print(std::string_view text) {
  step();
  // At column 81 no room is left, so any non-empty item ends the line first.
  if (options_.width > 0 && column_ > 1 &&
      static_cast<int>(text.size()) > options_.width - column_ + 1) {
    lineEnd();
  }
  emit(text);
}

void TextWriter::printNumber(float value) { print(plainNumber(value)); }

void TextWriter::nextZone() {
  step();
  // Columns 1 to 14 lead to 15, and 15 itself to 29; at width 80, column 71 would lead to 85, so
  // the line ends instead.
  const int next = ((column_ - 1) / kZoneWidth + 1) * kZoneWidth + 1;
  if (options_.width > 0 && next > options_.width) {
    lineEnd();
    return;
  }
  emit(std::string(static_cast<std::size_t>(next - column_), ' '));
}

void TextWriter::toColumn(int n) {
  step();
  if (column_ > n) {
    lineEnd();
  }
  if (n > column_) emit(std::string(static_cast<std::size_t>(n - column_), ' '));
}

void TextWriter::blanks(int n) {
  step();
  if (n > 0) emit(std::string(static_cast<std::size_t>(n), ' '));
}

void TextWriter::endLine() {
  step();
  lineEnd();
}

void TextWriter::lineEnd() {
  if (options_.writeLineEnd) {
    options_.writeLineEnd();
  } else {
    output_(options_.lineEnd);
  }
  // Reset before the callback, so that it already sees column 1.
  column_ = 1;
  if (options_.afterLineEnd) options_.afterLineEnd();
}

}  // namespace cadence
