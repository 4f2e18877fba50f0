// How a typed answer line becomes a text or a number setting, and which lines are
// refused so that the question is asked again.

#include "run/answer.h"

#include <gtest/gtest.h>

namespace cadence {
namespace {

TEST(TextAnswerTest, AcceptedLines) {
  struct Case {
    std::string line;
    std::string answer;
  };
  const Case cases[] = {
      {"", ""},
      {"11", "11"},
      {"  \t 11", "11"},                 // leading blanks and tabs are skipped
      {"n7 data   ", "n7 data"},         // inner blanks stay, trailing ones go
      {"Yes", "Yes"},                    // letters keep their case
      {"\"a b, c\"", "a b, c"},          // a quoted answer keeps blanks and commas
      {"  \" padded \"  ", " padded "},  // blanks around the quotes are not part of it
      {"\"\"", ""},
      {"\"open to the end", "open to the end"},
      {"ab\"c", "ab\"c"},  // a quote that does not open the answer is an ordinary character
  };
  for (const Case& c : cases) {
    std::string answer = "before";
    EXPECT_TRUE(parseTextAnswer(c.line, answer)) << c.line;
    EXPECT_EQ(answer, c.answer) << c.line;
  }
}

TEST(TextAnswerTest, ALeftoverIsRefusedAndTheSettingKeepsItsValue) {
  for (const std::string line : {"5,6", "a,", ",", "\"ab\",cd", "\"ab\" cd", "  \"13\"  x"}) {
    std::string answer = "before";
    EXPECT_FALSE(parseTextAnswer(line, answer)) << line;
    EXPECT_EQ(answer, "before") << line;
  }
}

TEST(NumberAnswerTest, AcceptedLines) {
  struct Case {
    std::string line;
    float value;
  };
  const Case cases[] = {
      {"", 0},      {"   ", 0},      {"60", 60}, {"  60  ", 60}, {"2.5", 2.5f},
      {".5", 0.5f}, {"-1.5", -1.5f}, {"+7", 7},  {"1E3", 1000},  {"3600", 3600},
  };
  for (const Case& c : cases) {
    float value = -99;
    EXPECT_TRUE(parseNumberAnswer(c.line, value)) << c.line;
    EXPECT_EQ(value, c.value) << c.line;
  }
}

TEST(NumberAnswerTest, WhatIsNotOneNumberIsRefusedAndTheSettingKeepsItsValue) {
  for (const std::string line : {"abc", "5,6", "12abc", "-", ".", "1E99", "\"60\""}) {
    float value = -99;
    EXPECT_FALSE(parseNumberAnswer(line, value)) << line;
    EXPECT_EQ(value, -99) << line;
  }
}

}  // namespace
}  // namespace cadence
