// Print zones, column moves and the console's 80-column line fit, on the console and in
// files.

#include "console/text_writer.h"

#include <gtest/gtest.h>

#include <string>

namespace cadence {
namespace {

// Records what a writer sends, with its own line end.
struct Recorder : TextSink {
  Recorder(std::string& into, const char* lineEnding) : out(into), ending(lineEnding) {}
  void write(std::string_view text) override { out += text; }
  void lineEnd() override {
    out += ending;
    ++lineEnds;
  }
  void boundary() override { ++steps; }
  std::string& out;
  const char* ending;
  int steps = 0;
  int lineEnds = 0;
};

struct TextWriterTest : ::testing::Test {
  std::string consoleOut;
  std::string fileOut;
  Recorder consoleSink{consoleOut, "\n"};
  Recorder fileSink{fileOut, "\r\n"};
  int& steps = consoleSink.steps;
  int& lineEnds = consoleSink.lineEnds;

  TextWriter console{consoleSink, 80};
  TextWriter file{fileSink, 0};

  static std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }
};

TEST_F(TextWriterTest, ZonesStartEveryFourteenColumns) {
  const int zones[] = {1, 15, 29, 43, 57, 71};
  for (TextWriter* w : {&console, &file}) {
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(w->column(), zones[i]);
      w->print("z");
      w->nextZone();
    }
  }
  std::string expected;
  for (int i = 0; i < 5; ++i) expected += "z" + blanks(13);
  // On the console the zone after column 71 is the start of the next line.
  EXPECT_EQ(consoleOut, expected + "z\n");
  EXPECT_EQ(console.column(), 1);
  // A file has no line width: the zones go on.
  EXPECT_EQ(fileOut, expected + "z" + blanks(13));
  EXPECT_EQ(file.column(), 85);
}

TEST_F(TextWriterTest, NextZoneFromAZoneStartMovesAWholeZone) {
  // At column 1 and at column 15 (an item that filled its zone) the next zone is 14 on.
  file.nextZone();
  EXPECT_EQ(file.column(), 15);
  file.nextZone();
  EXPECT_EQ(file.column(), 29);
  file.print("1234567890123");  // ends in column 41
  file.nextZone();
  EXPECT_EQ(file.column(), 43);
  EXPECT_EQ(fileOut, blanks(28) + "1234567890123" + blanks(1));
}

TEST_F(TextWriterTest, NextZoneOnTheConsolePastColumn71StartsANewLine) {
  for (int column : {57, 70, 71, 75, 80, 81}) {
    consoleOut.clear();
    console.setColumn(column);
    console.nextZone();
    EXPECT_EQ(consoleOut, column <= 70 ? blanks(71 - column) : "\n") << column;
    EXPECT_EQ(console.column(), column <= 70 ? 71 : 1) << column;
  }
}

TEST_F(TextWriterTest, ToColumnPadsBeforeTheTargetAndStartsANewLinePastIt) {
  for (TextWriter* w : {&console, &file}) {
    w->print("abcd");  // next character in column 5
    w->toColumn(10);
    EXPECT_EQ(w->column(), 10);
    w->toColumn(10);  // already there: nothing
    w->print("xyz");  // next in column 13
    w->toColumn(6);   // past it: line end, then 5 blanks
    EXPECT_EQ(w->column(), 6);
    w->print("!");
    w->toColumn(1);  // past column 1: a line end alone
    EXPECT_EQ(w->column(), 1);
  }
  EXPECT_EQ(consoleOut, "abcd" + blanks(5) + "xyz\n" + blanks(5) + "!\n");
  EXPECT_EQ(fileOut, "abcd" + blanks(5) + "xyz\r\n" + blanks(5) + "!\r\n");
}

TEST_F(TextWriterTest, BlanksPrintExactlyN) {
  file.print("a");
  file.blanks(15);
  file.blanks(0);
  file.print("b");
  EXPECT_EQ(fileOut, "a" + blanks(15) + "b");
  EXPECT_EQ(file.column(), 18);
}

TEST_F(TextWriterTest, ConsoleItemThatDoesNotFitStartsOnTheNextLine) {
  struct Case {
    int column;
    int length;
    bool newLine;
    int columnAfter;
  };
  const Case cases[] = {
      {70, 11, false, 81},  // fills column 80 exactly: stays on the line
      {70, 12, true, 13},   // one character too many: starts afresh
      {71, 10, false, 81}, {80, 1, false, 81},
      {80, 2, true, 3},    {81, 1, true, 2},   // the line is full: any item goes to the next one
      {1, 80, false, 81},  {1, 85, false, 6},  // too long for any line: wraps, no line end first
      {1, 160, false, 81}, {2, 85, true, 6},   // too long and not at column 1: a line end, then it
                                               // wraps
  };
  for (const Case& c : cases) {
    consoleOut.clear();
    console.setColumn(c.column);
    const std::string item(static_cast<std::size_t>(c.length), 'x');
    console.print(item);
    EXPECT_EQ(consoleOut, (c.newLine ? "\n" : "") + item) << c.column << "+" << c.length;
    EXPECT_EQ(console.column(), c.columnAfter) << c.column << "+" << c.length;
  }
}

TEST_F(TextWriterTest, LineFilledToColumn80EndsWithOneLineEnd) {
  console.print(std::string(80, 'x'));
  console.endLine();
  console.print("next");
  EXPECT_EQ(consoleOut, std::string(80, 'x') + "\nnext");
  EXPECT_EQ(console.column(), 5);
}

TEST_F(TextWriterTest, NumbersFitAsWholeItems) {
  console.setColumn(78);
  console.printNumber(60);  // " 60 " needs four columns, three are left
  EXPECT_EQ(consoleOut, "\n 60 ");
  console.printNumber(-1.5f);
  EXPECT_EQ(consoleOut, "\n 60 -1.5 ");
  EXPECT_EQ(console.column(), 10);
}

TEST_F(TextWriterTest, FilesHaveNoLineFit) {
  file.setColumn(75);
  file.print(std::string(20, 'x'));
  file.print("y");
  EXPECT_EQ(fileOut, std::string(20, 'x') + "y");
  EXPECT_EQ(file.column(), 96);
}

TEST_F(TextWriterTest, EveryOperationIsAStepAndEveryLineEndIsReported) {
  console.print("a");
  console.printNumber(1);
  console.nextZone();
  console.toColumn(40);
  console.blanks(1);
  console.endLine();
  EXPECT_EQ(steps, 6);
  EXPECT_EQ(lineEnds, 1);
  // Line ends made by the fit, a zone or a column move are reported too.
  console.setColumn(75);
  console.print("too long here");
  console.setColumn(75);
  console.nextZone();
  console.toColumn(1);
  EXPECT_EQ(lineEnds, 3);
}

}  // namespace
}  // namespace cadence
