/*
 * Checks that a byte stream is cut into the same lines however it arrives. The helper feeds a
 * splitter piece by piece, drains the completed lines after each feed and takes an unended last
 * line once the input is over. A table of inputs goes through it in several piece sizes, and a
 * second test holds the kept text to its bound.
 */
#include "console/line_splitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cadence {
namespace {

// Feeds the bytes in pieces of `piece` bytes, taking lines as they complete, then the rest.
std::vector<std::string> split(const std::string& bytes, std::size_t longest, std::size_t piece) {
  LineSplitter splitter(longest);
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    splitter.feed(bytes.data() + at, std::min(piece, bytes.size() - at));
    // Checked before take() removes anything: "abcdefgh\nxy\n" fed whole leaves "abcd" and "xy"
    // waiting, six characters, yet held() may not pass 4.
    EXPECT_LE(splitter.held(), longest);
    while (splitter.take(line)) lines.push_back(line);
  }
  while (splitter.takeAtEnd(line)) lines.push_back(line);
  return lines;
}

struct Case {
  const char* name;
  std::string bytes;
  std::size_t longest;
  std::vector<std::string> lines;
};

const Case kCases[] = {
    {"CR LF and LF both end a line", "11\r\n2\ny\r\n", 255, {"11", "2", "y"}},
    {"empty lines count", "\r\n\n\r\nx\n", 255, {"", "", "", "x"}},
    {"a last line without its end", "a\nlast", 255, {"a", "last"}},
    {"a last CR is dropped too", "a\nlast\r", 255, {"a", "last"}},
    {"nothing after the last line end is no line", "a\n", 255, {"a"}},
    {"only one CR is dropped, a lone CR stays", "a\r\r\nb\rc\n", 255, {"a\r", "b\rc"}},
    {"a long line is cut", "abcdefgh\nxy\n", 4, {"abcd", "xy"}},
    {"the CR of a line of exactly the longest", "abcd\r\n", 4, {"abcd"}},
    {"a CR past the longest is not the line's end", "abcd\rfg\n", 4, {"abcd"}},
    {"a CR just inside the longest stays when more follows", "abc\rx\n", 4, {"abc\r"}},
};

TEST(LineSplitter, CutsLinesTheSameWhateverThePieces) {
  for (const Case& c : kCases) {
    // Single bytes part each CR from its LF; threes also cut "11\r\n2\n" between them, as "11\r"
    // and "\n2\n".
    for (const std::size_t piece : {c.bytes.size(), std::size_t{1}, std::size_t{3}})
      EXPECT_EQ(split(c.bytes, c.longest, piece), c.lines) << c.name << ", pieces of " << piece;
  }
}

TEST(LineSplitter, KeepsNoMoreThanTheLongestOfALineWithoutEnd) {
  LineSplitter splitter(255);
  const std::string chunk(4096, 'x');
  for (int i = 0; i < 1000; ++i) splitter.feed(chunk.data(), chunk.size());
  EXPECT_EQ(splitter.held(), 255u);
  std::string line;
  EXPECT_FALSE(splitter.take(line));
  // The line end still completes the cut line, and neither of its bytes shows up in the text.
  splitter.feed("\r\n", 2);
  ASSERT_TRUE(splitter.take(line));
  EXPECT_EQ(line, std::string(255, 'x'));
}

}  // namespace
}  // namespace cadence
