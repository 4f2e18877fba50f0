// A module that does not acknowledge a configuration command ends the run: the message,
// the tone, no summary block, and the configuration only in an "S" run.

#include <gtest/gtest.h>

#include "fakes/fake_platform.h"
#include "run/run_driver.h"

namespace cadence::testing {
namespace {

TEST(AbortOnModuleFailureTest, AModuleThatDoesNotAcknowledgeEndsTheRunWithoutASummary) {
  struct Case {
    const char* name;
    std::string command;  // the configuration command the module refuses
    unsigned baud;
    std::optional<std::string> reply;
    std::string lastDataLine;  // the last entry shown before the failure ("" : none)
  };
  const Case cases[] = {
      {"baud change refused", "%0000000700", 9600, "?00\r", ""},
      {"baud change unanswered", "%0000000700", 9600, std::nullopt, ""},
      {"data format refused", "%0000000701", 19200, "?00\r", "DATA  Eng"},
      // The second step's baud change carries the format code the last entry left.
      {"second baud step", "%0000000602", 9600, "?00\r", "DATA  HEX"},
  };
  for (const Case& c : cases) {
    for (const std::string commandLine : {"", "S"}) {
      const std::string name = std::string(c.name) + " [" + commandLine + "]";
      FakePlatform p;
      p.serial.module = [&c](const std::string& command,
                             unsigned baud) -> std::optional<std::string> {
        if (command == c.command && baud == c.baud) return c.reply;
        return politeModule(command, baud);
      };
      p.console.answers = dialogAnswers("11", "2", "2", "n");
      ASSERT_EQ(runProgram(p.run, commandLine), 0) << name;
      const std::string& t = p.console.transcript;
      EXPECT_NE(t.find("\nERROR!! Module failure ... ABORTING\n"), std::string::npos) << name;
      EXPECT_EQ(t.find("Successful run completed!"), std::string::npos) << name;
      EXPECT_EQ(t.find("Run canceled by user!"), std::string::npos) << name;
      EXPECT_EQ(p.tone.sounds, 1) << name;
      EXPECT_EQ(p.files.files.count("n7cdm123.wk1"), 0u) << name;
      const bool saves = commandLine == "S";
      EXPECT_EQ(p.files.files.count("n7cdm.cfg"), saves ? 1u : 0u) << name;
      if (saves) {
        EXPECT_EQ(p.files.files["n7cdm.cfg"], "\"11\",\"2\",\"c\",\"O\",2,2\r\n") << name;
        EXPECT_LT(t.find("ERROR!!"), t.find("Writing config file")) << name;
      }
      EXPECT_FALSE(p.serial.isOpen()) << name;
      EXPECT_FALSE(p.run.DataFile.isOpen()) << name;
      // The data file keeps every line written before the failure and nothing after it.
      const std::string data = p.files.files["c:n7cadenc.dat"];
      const std::string tail = data.substr(data.rfind('\n', data.size() - 3) + 1);
      if (c.lastDataLine.empty()) {
        EXPECT_EQ(data.find("Testing"), std::string::npos) << name;
      } else {
        EXPECT_NE(tail.find(c.lastDataLine), std::string::npos) << name << "\n" << data;
      }
    }
  }
}

}  // namespace
}  // namespace cadence::testing
