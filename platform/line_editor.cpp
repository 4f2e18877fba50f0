#include "platform/line_editor.h"

namespace cadence {

namespace {

constexpr char kBell = '\a';
constexpr const char* kRubOut = "\b \b";  // back one column, blank it, back again

// A UTF-8 continuation byte: it shares the screen column of the byte before it.
bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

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
    case Key::Kind::Char:
      if (text_.size() >= kLongest) {
        echo += kBell;
      } else {
        text_ += key.ch;
        echo += key.ch;
      }
      break;
    case Key::Kind::None:
    case Key::Kind::Other: break;
  }
  return Step::Editing;
}

void LineEditor::eraseLast(std::string& echo) {
  if (text_.empty()) return;
  // One character on screen may be several bytes of UTF-8; remove them together.
  std::size_t bytes = 1;
  while (text_.size() > 1 && continuation(text_.back())) {
    text_.pop_back();
    ++bytes;
  }
  text_.pop_back();
  for (std::size_t i = 0; i < (columnPerByte_ ? bytes : 1); ++i) echo += kRubOut;
}

}  // namespace cadence
