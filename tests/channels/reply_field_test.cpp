// How reply bytes are cut into fields: the ends, the bytes dropped, quotes and the cap.

#include "channels/reply_field.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cadence {
namespace {

std::string taken(ReplyField& field) {
  std::string text;
  field.take(text);
  return text;
}

struct ReplyFieldTest : ::testing::Test {
  struct Fields {
    std::vector<std::string> complete;
    std::string leftover;  // bytes fed but not yet ending a field, as takePartial gives them
  };

  // Feeds the bytes in pieces of `chunk` (0: all at once), taking every field that ends.
  static Fields read(const std::string& bytes, std::size_t chunk = 0) {
    ReplyField field;
    Fields out;
    std::size_t at = 0;
    while (at < bytes.size()) {
      const std::size_t size = chunk == 0 ? bytes.size() - at : std::min(chunk, bytes.size() - at);
      std::size_t used = 0;
      while (used < size) {
        used += field.feed(bytes.data() + at + used, size - used);
        if (field.complete()) out.complete.push_back(taken(field));
      }
      at += size;
    }
    field.takePartial(out.leftover);
    return out;
  }

  // Feeds the bytes split into two calls at the given position.
  static Fields readSplit(const std::string& bytes, std::size_t split) {
    ReplyField field;
    Fields out;
    for (auto [from, to] : {std::pair{std::size_t{0}, split}, std::pair{split, bytes.size()}}) {
      std::size_t at = from;
      while (at < to) {
        at += field.feed(bytes.data() + at, to - at);
        if (field.complete()) out.complete.push_back(taken(field));
      }
    }
    field.takePartial(out.leftover);
    return out;
  }
};

struct FramingCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> fields;
  std::string leftover = "";
};

const std::vector<FramingCase>& framingCases() {
  static const std::vector<FramingCase> cases = {
      {"carriage return", "!00\r", {"!00"}},
      {"CR LF: the LF is skipped by the next field", "!00\r\n>1\r", {"!00", ">1"}},
      {"LF then CR does not end the field", "\n\r>1\r", {">1"}},
      {"LF CR inside a field", "ab\n\rcd\r", {"abcd"}},
      {"a comma ends a field", ">1,2\r", {">1", "2"}},
      {"empty fields", ",\r", {"", ""}},
      {"empty reply", "\r", {""}},
      {"NUL bytes dropped",
       std::string("!0\0"
                   "0\0\r",
                   6),
       {"!00"}},
      {"NUL between LF and CR", std::string("a\n\0\rb\r", 6), {"ab"}},
      {"quoted field", "\"a,b\"xyz,rest\r", {"a,b", "rest"}},
      {"quoted field keeps blanks", "\" a \"\r", {" a "}},
      {"quoted field ended by CR", "\"abc\rd\r", {"abc", "d"}},
      {"trailing blanks removed", "!00   \r", {"!00"}},
      {"inner blanks kept", "SPAN  CAL \r", {"SPAN  CAL"}},
      {"leading blanks and tabs skipped", " \t !00\r", {"!00"}},
      {"a quote inside a field is text", "ab\"c\r", {"ab\"c"}},
      {"a field without its end", "!00\r>12", {"!00"}, ">12"},
      {"a partial field loses its trailing blanks", ">12  ", {}, ">12"},
  };
  return cases;
}

TEST_F(ReplyFieldTest, FramingRules) {
  for (const FramingCase& c : framingCases()) {
    const Fields got = read(c.bytes);
    EXPECT_EQ(got.complete, c.fields) << c.name;
    EXPECT_EQ(got.leftover, c.leftover) << c.name;
  }
}

TEST_F(ReplyFieldTest, BytesSplitAnywhereGiveTheSameFields) {
  for (const FramingCase& c : framingCases()) {
    for (std::size_t split = 0; split <= c.bytes.size(); ++split) {
      const Fields got = readSplit(c.bytes, split);
      EXPECT_EQ(got.complete, c.fields) << c.name << ", split at " << split;
      EXPECT_EQ(got.leftover, c.leftover) << c.name << ", split at " << split;
    }
    const Fields byteByByte = read(c.bytes, 1);
    EXPECT_EQ(byteByByte.complete, c.fields) << c.name << ", one byte at a time";
  }
}

TEST_F(ReplyFieldTest, TheUsualReplyIsWhatAFreshFieldMakesOfTheBytes) {
  // usualReply() takes a reply without the field; where it does, the field must make the
  // same text of the same bytes and consume them all. It takes exactly the plain replies
  // of 2 to 16 bytes, whatever lies in the buffer past the read.
  struct Case {
    std::string read;
    bool usual;
  };
  std::vector<Case> cases = {{">\r", true},
                             {"!00\r", true},
                             {"!000\r", true},
                             {"!0081\r", true},
                             {"!00+0025.0B6\r", true},
                             {"\r", false},
                             {"!00\r\n", false},
                             {"!00\r>", false},
                             {"!00\r!00\r", false},
                             {" !00\r", false},
                             {"!00 \r", false},
                             {"\"!00\"\r", false},
                             {"a b\"c\r", true},
                             {"", false},
                             {"!0\x0e\xe9\x7f\r", true}};
  for (std::size_t size = 1; size <= 18; ++size)
    cases.push_back({std::string(size - 1, '>') + "\r", size >= 2 && size <= 16});
  for (const char odd : {',', '\t', '\n', '\0', '\r', '\x07', '\x0b'}) {
    for (const std::size_t at : {0u, 1u, 7u, 8u, 14u}) {
      std::string read(15, '!');
      read[at] = odd;
      cases.push_back({read + "\r", false});
    }
  }
  // Bytes past the read that look like ends of a field, or like text.
  for (const std::string& past :
       {std::string(16, 'x'), std::string(16, '\r'), std::string("\0,\n \0,\n \0,\n \0,\n ", 16)}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::PrintToString(c.read) + " then " + ::testing::PrintToString(past));
      const std::string buffer = c.read + past;
      const std::size_t length = ReplyField::usualReply(buffer.data(), c.read.size());
      EXPECT_EQ(length != ReplyField::kNotUsual, c.usual);
      if (length == ReplyField::kNotUsual) continue;
      ReplyField field;
      EXPECT_EQ(field.feed(c.read.data(), c.read.size()), c.read.size());
      ASSERT_TRUE(field.complete());
      EXPECT_EQ(length, c.read.size() - 1);
      EXPECT_EQ(taken(field), c.read.substr(0, length));
    }
  }
}

TEST_F(ReplyFieldTest, TheEndByteIsFoundAlikeInWordsAndInAVector) {
  // The two ways firstEndByte() may be built agree, and are right: the bytes around the
  // limits (13, 14, the comma and its neighbours, the high bit) at every position, alone
  // and after others, so that a borrow between bytes would show.
  const unsigned char edges[] = {0,    1,    9,    10,   13,   14,   15,   0x2b, 0x2c,
                                 0x2d, 0x20, 0x7f, 0x80, 0x8d, 0xac, 0xfe, 0xff};
  auto expected = [](const std::string& bytes) {
    for (std::size_t i = 0; i < 16; ++i) {
      const auto byte = static_cast<unsigned char>(bytes[i]);
      if (byte < 14 || byte == ',' || byte == 0xff) return i;
    }
    return std::size_t{16};
  };
  const unsigned char fills[] = {0x21, 0x0e, 0x80, 0xfe};
  for (const unsigned char fill : fills) {
    for (const unsigned char a : edges) {
      for (const unsigned char b : edges) {
        for (std::size_t at = 0; at < 16; ++at) {
          std::string bytes(16, static_cast<char>(fill));
          bytes[at] = static_cast<char>(a);
          bytes[(at + 5) % 16] = static_cast<char>(b);
          ASSERT_EQ(ReplyField::firstEndByte(bytes.data()), expected(bytes))
              << ::testing::PrintToString(bytes);
          ASSERT_EQ(ReplyField::firstEndByteInWords(bytes.data()), expected(bytes))
              << ::testing::PrintToString(bytes);
        }
      }
    }
  }
}

// The port marks receive errors in the data (0xFF 0x00 0x00 a break, 0xFF 0x00 X a bad
// byte X, 0xFF 0xFF a received 0xFF). However the bytes are split between reads, the field
// takes a doubled 0xFF as one and stops at a marked error, consuming it.
TEST_F(ReplyFieldTest, ReceiveErrorMarkersStopTheFieldAndADoubledMarkIsOneByte) {
  using LineError = ReplyField::LineError;
  struct Case {
    std::string bytes;
    std::string text;  // the field, when it completes
    LineError error;
    std::size_t consumed;  // when an error is marked: the bytes up to its end
  };
  const Case cases[] = {
      {std::string("!0\xFF\xFF"
                   "1\r"),
       "!0\xFF"
       "1",
       LineError::None, 0},
      {std::string("\xFF\xFF\r"), "\xFF", LineError::None, 0},
      {std::string("\"a\xFF\xFF"
                   "b\"\r"),
       "a\xFF"
       "b",
       LineError::None, 0},
      // A port that does not mark: a lone 0xFF stands for itself.
      {std::string("\xFF"
                   "A\r"),
       "\xFF"
       "A",
       LineError::None, 0},
      {std::string("!00\xFF\0\0"
                   "12\r",
                   9),
       "", LineError::Break, 6},
      {std::string("\xFF\0\0!00\r", 8), "", LineError::Break, 3},
      {std::string("  \n\xFF\0\0", 6), "", LineError::Break, 6},
      {std::string(">1\xFF\0"
                   "x2\r",
                   7),
       "", LineError::FrameOrParity, 5},
      {std::string(">1\xFF\0\xFF"
                   "2\r",
                   7),
       "", LineError::FrameOrParity, 5},
      {std::string("\"q\xFF\0\0\"\r", 7), "", LineError::Break, 5},
  };
  for (const Case& c : cases) {
    for (std::size_t split = 0; split <= c.bytes.size(); ++split) {
      SCOPED_TRACE(::testing::PrintToString(c.bytes) + " split at " + std::to_string(split));
      ReplyField field;
      std::size_t used = field.feed(c.bytes.data(), split);
      if (field.lineError() == LineError::None && !field.complete())
        used += field.feed(c.bytes.data() + used, c.bytes.size() - used);
      EXPECT_EQ(field.lineError(), c.error);
      if (c.error == LineError::None) {
        ASSERT_TRUE(field.complete());
        EXPECT_EQ(used, c.bytes.size());
        EXPECT_EQ(taken(field), c.text);
      } else {
        EXPECT_EQ(used, c.consumed);
        // Nothing more is taken until the field is reset.
        EXPECT_EQ(field.feed("!00\r", 4), 0u);
        field.reset();
        EXPECT_EQ(field.lineError(), LineError::None);
      }
    }
  }
}

// The usual reply's one look leaves every read with a 0xFF in it to feed(), so no marker
// passes as text, even where the marker holds no byte below 14.
TEST_F(ReplyFieldTest, TheUsualReplyIsNeverAReadWithAMark) {
  for (const std::string read :
       {std::string("!0\xFF\xFF\r"), std::string("\xFF\xFF\r"), std::string(">+0025.0\xFF\r"),
        std::string("\xFF"
                    "00\r")}) {
    std::string buffer = read;
    buffer.resize(ReplyField::kUsualReadMax + read.size(), 'x');
    EXPECT_EQ(ReplyField::usualReply(buffer.data(), read.size()), ReplyField::kNotUsual)
        << ::testing::PrintToString(read);
  }
  // A marker's first half in one read makes the next read no usual reply either.
  ReplyField field;
  EXPECT_EQ(field.feed("\xFF", 1), 1u);
  EXPECT_FALSE(field.fresh());
}

TEST_F(ReplyFieldTest, FeedStopsAtTheEndOfTheField) {
  ReplyField field;
  const std::string bytes = "!00\r\n>1\r";
  EXPECT_EQ(field.feed(bytes.data(), bytes.size()), 4u);
  ASSERT_TRUE(field.complete());
  // A complete field takes no more bytes until it is taken.
  EXPECT_EQ(field.feed(bytes.data() + 4, bytes.size() - 4), 0u);
  EXPECT_EQ(taken(field), "!00");
  EXPECT_FALSE(field.complete());
}

TEST_F(ReplyFieldTest, LongRunsAreCutAt255Characters) {
  const std::string run(300, 'x');
  const Fields got = read(run + "\r");
  ASSERT_EQ(got.complete.size(), 2u);
  EXPECT_EQ(got.complete[0], std::string(ReplyField::kMaxLength, 'x'));
  EXPECT_EQ(got.complete[1], std::string(300 - ReplyField::kMaxLength, 'x'));
  // Quoted text is capped too.
  const Fields quoted = read("\"" + run + "\"\r");
  ASSERT_FALSE(quoted.complete.empty());
  EXPECT_EQ(quoted.complete[0], std::string(ReplyField::kMaxLength, 'x'));
}

TEST_F(ReplyFieldTest, StartedOnlyOnceTheFieldItselfBegins) {
  ReplyField field;
  EXPECT_FALSE(field.started());
  // What the field skips does not start it: blanks, tabs, line feeds, NULs, a CR after a LF.
  const std::string skipped(" \t\n\r\0", 5);
  field.feed(skipped.data(), skipped.size());
  EXPECT_FALSE(field.started());
  field.feed("!", 1);
  EXPECT_TRUE(field.started());
  field.reset();
  EXPECT_FALSE(field.started());
  // An empty field that ends is a field.
  field.feed("\r", 1);
  EXPECT_TRUE(field.started());
  EXPECT_TRUE(field.complete());
}

}  // namespace
}  // namespace cadence
