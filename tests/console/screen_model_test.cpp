/*
 * Checks an in-memory screen by writing text and control bytes to it, then reading back rows and
 * cursor position. The bottom row holds the status and stays put while the rows above it scroll.
 * The redraw test compares the exact escape bytes that would rebuild such a screen on a real
 * terminal.
 */
#include "console/screen_model.h"

#include <gtest/gtest.h>

#include <string>

#include "console/screen_codes.h"

namespace cadence {
namespace {

TEST(PrintableOnly, EveryByteOutsidePrintableAsciiIsOneQuestionMark) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"", ""},
      {" !09AZaz~", " !09AZaz~"},
      {"\x1b[2J\x1b]0;title\x07", "?[2J?]0;title?"},
      {std::string("a\0b", 3), "a?b"},
      {"line\nnext\r\t\b", "line?next???"},
      {"\x7f\x80\xff", "???"},
      {"caf\xc3\xa9", "caf??"},  // a UTF-8 letter is two bytes, so two columns
  };
  for (const auto& c : cases) {
    EXPECT_EQ(printableOnly(c.in), c.out) << c.out;
    // One output byte per input byte keeps the string's length equal to the columns it takes.
    EXPECT_EQ(printableOnly(c.in).size(), c.in.size());
  }
}

TEST(ScreenModel, TextRowsScrollUnderTheStatusRow) {
  ScreenModel model;
  model.placeCursor(25, 1);
  model.write("status");
  model.placeCursor(1, 1);
  for (int line = 1; line <= 30; ++line) model.write("line " + std::to_string(line) + "\n");
  EXPECT_EQ(model.row(1), "line 8");
  EXPECT_EQ(model.row(23), "line 30");
  EXPECT_EQ(model.row(24), "");
  EXPECT_EQ(model.row(25), "status");
  EXPECT_EQ(model.cursorRow(), 24);
  EXPECT_EQ(model.cursorColumn(), 1);

  model.clearText();
  EXPECT_EQ(model.row(1), "");
  EXPECT_EQ(model.row(25), "status");
  EXPECT_EQ(model.cursorRow(), 1);
}

TEST(ScreenModel, ATwentyFourRowScreenScrollsAtRow23) {
  ScreenModel model(24);
  model.placeCursor(24, 1);
  model.write("status");
  model.placeCursor(22, 1);
  // The newline after "b" comes on row 23, the last text row here, so "a" and "b" move up one and
  // "c" lands on row 23.
  model.write("a\nb\nc");
  EXPECT_EQ(model.row(21), "a");
  EXPECT_EQ(model.row(22), "b");
  EXPECT_EQ(model.row(23), "c");
  EXPECT_EQ(model.row(24), "status");
}

TEST(ScreenModel, WrapsAtColumn80AndRubsOutWithBackspace) {
  ScreenModel model;
  model.write(std::string(80, 'x'));
  EXPECT_TRUE(model.pendingWrap());
  EXPECT_EQ(model.cursorRow(), 1);
  model.write("y");
  EXPECT_EQ(model.row(2), "y");
  model.write("z\b \b\b \b");  // the line editor's rub-outs, with a bell between
  model.write("\a");
  EXPECT_EQ(model.row(2), "");
  EXPECT_EQ(model.cursorColumn(), 1);
  model.write("\b");  // nothing left of column 1
  EXPECT_EQ(model.cursorColumn(), 1);
  model.placeCursor(3, 40);
  // "q" lands in column 40, then the carriage return lets "r" overwrite column 1, leaving 38
  // blanks between.
  model.write("q\rr");
  EXPECT_EQ(model.row(3), "r" + std::string(38, ' ') + "q");
}

TEST(ScreenModel, RedrawPutsEveryRowAndTheCursorBack) {
  ScreenModel model;
  model.placeCursor(25, 1);
  model.write("status");
  model.placeCursor(3, 1);
  model.write("Rate 12");
  std::string expected = "\x1b[26;1H\x1b[J";
  for (int row = 1; row <= 25; ++row) {
    expected += cursorTo(row, 1) + "\x1b[2K";
    if (row == 3) expected += "Rate 12";
    if (row == 25) expected += "status";
  }
  // Seven characters written from column 1 leave the cursor in column 8.
  expected += "\x1b[3;8H";
  EXPECT_EQ(redrawScreen(model, 40), expected);
  // A terminal of 25 rows, or of unknown size, has nothing below the status line.
  EXPECT_EQ(redrawScreen(model, 25), expected.substr(std::string("\x1b[26;1H\x1b[J").size()));
  EXPECT_EQ(redrawScreen(model, 0), redrawScreen(model, 25));

  // A cursor waiting after column 80 waits there again.
  model.placeCursor(4, 1);
  // Filling all 80 columns leaves the wrap pending, which cursor positioning alone doesn't
  // recreate, so the redraw ends by writing the "+" at column 80 again.
  model.write(std::string(79, '-') + "+");
  const std::string redrawn = redrawScreen(model, 25);
  EXPECT_EQ(redrawn.substr(redrawn.size() - 8), "\x1b[4;80H+");
}

}  // namespace
}  // namespace cadence
