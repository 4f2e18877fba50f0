#pragma once
// The dialog's answer input on a terminal in non-canonical mode: it keeps the text typed
// so far and says what to echo for each key. F9 and F10 are handed back to the caller
// and never become part of the answer.

#include <cstddef>
#include <string>
#include <vector>

#include "console/key_decoder.h"

namespace cadence {

class LineEditor {
 public:
  /// The longest answer, in bytes; further characters are refused with a bell.
  static constexpr std::size_t kLongest = 255;

  enum class Step { Editing, F9, F10, Done };

  /// `columnPerByte`: the echo shows each byte of a character apart (a terminal that
  /// gets bytes outside printable ASCII as '?'), so erasing one character rubs out one
  /// column per byte; otherwise a UTF-8 character takes one column.
  explicit LineEditor(bool columnPerByte = false) : columnPerByte_(columnPerByte) {}

  /// Applies one key and appends the bytes that show its effect on screen to `echo`.
  /// Done when Enter completed the answer (echoed as a line end).
  Step feed(const Key& key, std::string& echo);

  const std::string& text() const { return text_; }
  void clear() {
    text_.clear();
    columns_.clear();
    awaited_ = 0;
  }

 private:
  void type(char c, std::string& echo);
  void eraseLast(std::string& echo);

  bool columnPerByte_;
  std::string text_;
  // The screen columns of the answer as a UTF-8 terminal shows the echo, in bytes each: a
  // character of several bytes takes one column, a stray or cut-off byte one of its own.
  std::vector<unsigned char> columns_;
  std::size_t awaited_ = 0;  // continuation bytes the last column can still take
};

}  // namespace cadence
