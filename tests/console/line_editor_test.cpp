/*
 * Chains a KeyDecoder and a LineEditor and checks what a string of typed bytes leaves behind: the
 * text, the echo, the function keys reported and whether the answer ended. type() makes a new pair
 * for each string, feeds it byte by byte and stops at Done. The table compares all four results,
 * and a last test covers the length limit.
 */
#include "console/line_editor.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace cadence {
namespace {

// Types the bytes through the decoder and the editor, as the terminal does.
struct Typed {
  std::string text;
  std::string echo;
  std::string functionKeys;  // "9" for each F9, "0" for each F10
  bool done = false;
};

Typed type(const std::string& bytes) {
  KeyDecoder decoder;
  LineEditor editor;
  Typed out;
  for (char c : bytes) {
    // The editor is handed the None results from inside a sequence too, and the echo builds up in
    // one string over all the calls.
    switch (editor.feed(decoder.feed(static_cast<unsigned char>(c)), out.echo)) {
      case LineEditor::Step::F9: out.functionKeys += '9'; break;
      case LineEditor::Step::F10: out.functionKeys += '0'; break;
      case LineEditor::Step::Done: out.done = true; break;
      case LineEditor::Step::Editing: break;
    }
    // The break in the switch leaves only the switch; this one ends the typing, so "ok\rmore"
    // stops at "ok".
    if (out.done) break;
  }
  out.text = editor.text();
  return out;
}

struct Case {
  const char* name;
  std::string typed;
  std::string text;
  std::string echo;
  std::string functionKeys;
  bool done;
};

class LineEditorTable : public ::testing::TestWithParam<Case> {};

TEST_P(LineEditorTable, EditsAndEchoes) {
  const Case& c = GetParam();
  const Typed got = type(c.typed);
  EXPECT_EQ(got.text, c.text) << c.name;
  EXPECT_EQ(got.echo, c.echo) << c.name;
  EXPECT_EQ(got.functionKeys, c.functionKeys) << c.name;
  EXPECT_EQ(got.done, c.done) << c.name;
}

// A rub-out echoes "\b \b": step back, blank the column, step back. The two bytes of C3 A9 share a
// column and go with one such echo. Some literals are split because a hex escape takes in every
// hex digit that follows, so "\x7f" and "c" written together would be one escape.
const Case kCases[] = {
    Case{"plain answer", "9600\r", "9600", "9600\n", "", true},
    Case{"LF ends it too", "y\n", "y", "y\n", "", true},
    Case{"empty answer", "\r", "", "\n", "", true},
    Case{"backspace",
         "ab\x7f"
         "c\r",
         "ac", "ab\b \bc\n", "", true},
    Case{"backspace at the start does nothing", "\x7f\x08x", "x", "x", "", false},
    Case{"Ctrl-U erases what was typed", "abc\x15z\r", "z", "abc\b \b\b \b\b \bz\n", "", true},
    Case{"F9 and F10 are latched, not typed", "a\x1b[20~b\x1bOx\r", "ab", "ab\n", "90", true},
    Case{"other keys leave no trace", "a\x1b[A\x01\tb", "ab", "ab", "", false},
    Case{"one backspace takes a whole UTF-8 character", "x\xc3\xa9\x7f", "x", "x\xc3\xa9\b \b", "",
         false},
    Case{"a stray continuation byte is a column of its own", "a\xa9\x7f", "a", "a\xa9\b \b", "",
         false},
    Case{"a character cut off by a rub-out does not take the next byte",
         "\xe2"
         "a\x7f\x82\x7f",
         "\xe2",
         "\xe2"
         "a\b \b\x82\b \b",
         "", false},
    Case{"nothing after Enter is read", "ok\rmore", "ok", "ok\n", "", true},
};

INSTANTIATE_TEST_SUITE_P(Lines, LineEditorTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& param) {
                           std::string name;
                           for (const char* p = param.param.name; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

// With kLongest characters typed, y and z are refused, the backspace takes the last x and w fills
// its place, which leaves kLongest - 1 times x and then w.
TEST(LineEditor, RefusesCharactersPastTheLongestAnswerWithABell) {
  const std::string full(LineEditor::kLongest, 'x');
  const Typed got = type(full + "yz\x7fw\r");
  // The two refused characters ring; after a backspace there is room for one again.
  EXPECT_EQ(got.text, std::string(LineEditor::kLongest - 1, 'x') + "w");
  // A refused character echoes the bell alone, so the screen still matches the text and one "\b
  // \b" removes an x.
  EXPECT_EQ(got.echo, full + "\a\a\b \bw\n");
}

}  // namespace
}  // namespace cadence
