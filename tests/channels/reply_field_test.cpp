// How reply bytes are cut into fields: the ends, the bytes dropped, quotes and the cap.

#include "channels/reply_field.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cadence {
namespace {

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
        if (field.complete()) out.complete.push_back(field.take());
      }
      at += size;
    }
    out.leftover = field.takePartial();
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
        if (field.complete()) out.complete.push_back(field.take());
      }
    }
    out.leftover = field.takePartial();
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

TEST_F(ReplyFieldTest, APlainReplyIsWhatAFreshFieldMakesOfTheBytes) {
  // plainReply() takes a reply without the field; where it does, the field must make the
  // same text of the same bytes, and where it declines, the field takes the long way.
  // Lengths around the two-word look (8 to 16 characters) and the word loop beyond it.
  std::vector<std::string> replies = {"!00000600\r",        "!00000600\r!0",       "!0000060\r",
                                      "!000006000000000\r", "!0000060000000000\r", "!0\r"};
  for (const char odd : {',', ' ', '\t', '\n', '\0', '"', '\x07', '\x0e', '\xe9'}) {
    for (const std::size_t at : {0u, 1u, 5u, 8u, 9u, 12u}) {
      std::string reply = "!00000600000\r";
      reply.insert(at, 1, odd);
      replies.push_back(reply);
    }
  }
  replies.push_back("!0000 \r");
  replies.push_back(std::string(ReplyField::kMaxLength - 1, 'x') + "\r");
  replies.push_back(std::string(ReplyField::kMaxLength, 'x') + "\r");
  for (const std::string& reply : replies) {
    const std::size_t length = ReplyField::plainReply(reply.data(), reply.size());
    ReplyField field;
    const std::size_t used = field.feed(reply.data(), reply.size());
    if (length == ReplyField::kNotPlain) continue;
    ASSERT_TRUE(field.complete()) << ::testing::PrintToString(reply);
    EXPECT_EQ(used, length + 1) << ::testing::PrintToString(reply);
    EXPECT_EQ(field.take(), reply.substr(0, length)) << ::testing::PrintToString(reply);
  }
  // The usual replies are taken, whatever their length.
  for (const std::string& reply :
       {std::string("!00000600\r"), std::string("!0\r"), std::string(100, '>') + "\r",
        std::string("\"a\"\r").substr(1), std::string("a b\"c\r")})
    EXPECT_EQ(ReplyField::plainReply(reply.data(), reply.size()), reply.size() - 1)
        << ::testing::PrintToString(reply);
}

TEST_F(ReplyFieldTest, FeedStopsAtTheEndOfTheField) {
  ReplyField field;
  const std::string bytes = "!00\r\n>1\r";
  EXPECT_EQ(field.feed(bytes.data(), bytes.size()), 4u);
  ASSERT_TRUE(field.complete());
  // A complete field takes no more bytes until it is taken.
  EXPECT_EQ(field.feed(bytes.data() + 4, bytes.size() - 4), 0u);
  EXPECT_EQ(field.take(), "!00");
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
  field.take();
  EXPECT_FALSE(field.started());
  // An empty field that ends is a field.
  field.feed("\r", 1);
  EXPECT_TRUE(field.started());
  EXPECT_TRUE(field.complete());
}

}  // namespace
}  // namespace cadence
