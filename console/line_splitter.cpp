/*
 * Gathers input pieces into current_ and queues each finished line in lines_, from which callers
 * take them in order. length_ counts every byte of the line, kept or not, so endLine() can tell
 * whether a final CR was stored or already cut off.
 */
#include "console/line_splitter.h"

#include <algorithm>
#include <cstring>

namespace cadence {

void LineSplitter::feed(const char* bytes, std::size_t size) {
  while (size > 0) {
    const void* found = std::memchr(bytes, '\n', size);
    const std::size_t piece =
        found ? static_cast<std::size_t>(static_cast<const char*>(found) - bytes) : size;
    if (piece > 0) {
      if (current_.size() < longest_)
        current_.append(bytes, std::min(piece, longest_ - current_.size()));
      length_ += piece;
      lastWasCr_ = bytes[piece - 1] == '\r';
    }
    if (!found) return;
    endLine();
    bytes += piece + 1;
    size -= piece + 1;
  }
}

void LineSplitter::endLine() {
  // The CR of a CR LF is not part of the line; cutting comes after it is dropped.
  const std::size_t length = lastWasCr_ ? length_ - 1 : length_;
  // With longest_ 5, "abc\r" has length_ 4, so the kept text shrinks to 3; "hello\r" has length_ 6
  // but kept only 5 bytes, so nothing is trimmed.
  if (current_.size() > length) current_.resize(length);
  lines_.push_back(std::move(current_));
  current_.clear();
  length_ = 0;
  lastWasCr_ = false;
}

bool LineSplitter::take(std::string& line) {
  if (lines_.empty()) return false;
  line = std::move(lines_.front());
  lines_.pop_front();
  return true;
}

bool LineSplitter::takeAtEnd(std::string& line) {
  if (lines_.empty() && length_ > 0) endLine();
  return take(line);
}

}  // namespace cadence
