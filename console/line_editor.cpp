#include "console/line_editor.h"

namespace cadence {

namespace {

constexpr char kBell = '\a';
constexpr const char* kRubOut = "\b \b";  // back one column, blank it, back again

// The number of bytes of a UTF-8 character that begins with `c`: 1 for ASCII and for bytes
// that cannot begin one, 0 for a continuation byte.
std::size_t utf8Length(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte < 0x80) return 1;
  if (byte < 0xC0) return 0;
  if (byte < 0xE0) return 2;
  if (byte < 0xF0) return 3;
  if (byte < 0xF8) return 4;
  return 1;
}

}  // namespace

LineEditor::Step LineEditor::feed(const Key& key, std::string& echo) {
  switch (key.kind) {
    case Key::Kind::F9: return Step::F9;
    case Key::Kind::F10: return Step::F10;
    case Key::Kind::Enter: echo += '\n'; return Step::Done;
    case Key::Kind::Backspace: eraseLast(echo); break;
    case Key::Kind::EraseLine:
      while (!text_.empty()) eraseLast(echo);
      break;
    case Key::Kind::Char: type(key.ch, echo); break;
    case Key::Kind::None:
    case Key::Kind::Other: break;
  }
  return Step::Editing;
}

void LineEditor::type(char c, std::string& echo) {
  if (text_.size() >= kLongest) {
    echo += kBell;
    awaited_ = 0;  // a control byte cuts off a character the terminal was still reading
    return;
  }
  text_ += c;
  echo += c;
  const std::size_t length = utf8Length(c);
  if (length == 0 && awaited_ > 0) {
    ++columns_.back();
    --awaited_;
  } else {
    columns_.push_back(1);
    awaited_ = length > 1 ? length - 1 : 0;
  }
}

void LineEditor::eraseLast(std::string& echo) {
  if (columns_.empty()) return;
  // One column on screen may hold several bytes of UTF-8; remove them together. Where
  // the echo shows each byte apart, the character took one column per byte.
  const std::size_t bytes = columns_.back();
  text_.resize(text_.size() - bytes);
  columns_.pop_back();
  awaited_ = 0;  // the rub-out cuts off a character the terminal was still reading
  for (std::size_t i = 0; i < (columnPerByte_ ? bytes : 1); ++i) echo += kRubOut;
}

}  // namespace cadence
