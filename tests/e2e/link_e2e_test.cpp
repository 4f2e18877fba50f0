// Whole runs of the tester against the simulator over a real pseudo-terminal: the exact
// sequence of commands the module receives, in both passes, and the rate of the port at
// each command, read back from the simulator's command log.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "e2e/bench.h"

namespace cadence::e2e {
namespace {

constexpr unsigned kChangeRate = 9600;  // every exchange of a baud change
constexpr unsigned kStepRate = 19200;   // the first baud step
constexpr const char* kStepBaudCode = "07";

struct Entry {
  std::string label;
  std::string text;
  std::string formatCode;  // the data format a "DATA" entry sets; empty for the others
};

struct ModuleCase {
  std::string moduleType;
  std::string typeCode;
  std::vector<Entry> entries;
};

const ModuleCase kModules[] = {
    {"11",
     "00",
     {{"SPAN CAL", "$000", ""},
      {"CONFIG", "%", ""},
      {"CJC STAT", "$003", ""},
      {"CFG STAT", "$002", ""},
      {"DATA", "#00", "00"},
      {"DATA", "#00", "01"},
      {"DATA", "#00", "02"}}},
    {"50",
     "40",
     {{"CONFIG", "%", ""},
      {"CFG STAT", "$002", ""},
      {"DATA", "$006", "00"},
      {"DATA", "#00A000", "00"},
      {"RESET STAT", "$005", ""}}},
};

/// One expected stretch of the log: a single exchange, or a sampling window (one or more
/// of the same command).
struct Expected {
  unsigned baud;
  std::string command;
  bool window;
};

// The module's view of a run without checksums at one baud step, which the tester then
// repeats with checksums: the baud change at 9600 with the fixture commands around the
// configuration command, then per entry its format configuration (DATA entries) and its
// window. The format code of the baud change is what the previous entry left, with "4" in
// front once checksums are on; the baud change's command never carries a checksum.
std::vector<Expected> expectedCommands(const ModuleCase& module) {
  std::vector<Expected> out;
  auto single = [&](unsigned baud, const std::string& command) {
    out.push_back({baud, command, false});
  };
  const std::string configuration = "%0000" + module.typeCode + kStepBaudCode;
  std::string formatCode = "00";
  for (const bool checksums : {false, true}) {
    auto sum = [checksums](const std::string& command) {
      return checksums ? command + checksum(command) : command;
    };
    if (checksums) formatCode = "4" + formatCode.substr(1);
    for (const char* fixture : {"#01A001", "#01A100", "#01A000"}) single(kChangeRate, fixture);
    single(kChangeRate, configuration + formatCode);
    for (const char* fixture : {"#01A001", "#01A101", "#01A000"}) single(kChangeRate, fixture);

    for (const Entry& entry : module.entries) {
      const std::string base = entry.formatCode.empty() ? "00" : entry.formatCode;
      formatCode = (checksums ? "4" : "0") + base.substr(1);
      if (entry.label == "DATA") single(kStepRate, sum(configuration + formatCode));
      const std::string command = entry.label == "CONFIG" ? configuration + formatCode : entry.text;
      out.push_back({kStepRate, sum(command), true});
    }
  }
  return out;
}

std::vector<std::string> describe(const std::vector<Expected>& commands) {
  std::vector<std::string> out;
  for (const auto& c : commands) out.push_back(std::to_string(c.baud) + " " + c.command);
  return out;
}

std::vector<std::string> describe(const std::vector<CommandRun>& runs) {
  std::vector<std::string> out;
  for (const auto& r : runs) out.push_back(std::to_string(r.baud) + " " + r.command);
  return out;
}

TEST(LinkE2eTest, TheModuleReceivesEveryCommandInOrderAtItsRateWithChecksumsOnlyWhereDue) {
  // Both module types run side by side; each has its own simulator and directory.
  std::vector<std::unique_ptr<Bench>> benches;
  std::vector<std::unique_ptr<TesterProcess>> testers;
  for (const ModuleCase& module : kModules) {
    benches.push_back(std::make_unique<Bench>(
        std::vector<std::string>{"--type", module.moduleType, "--instant"}));
    testers.push_back(std::make_unique<TesterProcess>(benches.back()->tester()));
    Answers answers;
    answers.moduleType = module.moduleType;
    answers.checksum = "n";
    testers.back()->answer(answers.lines());
  }

  for (std::size_t i = 0; i < std::size(kModules); ++i) {
    const ModuleCase& module = kModules[i];
    SCOPED_TRACE("module type " + module.moduleType);
    TesterProcess& tester = *testers[i];
    const Bench& bench = *benches[i];
    const auto end = tester.waitExit(kRunEnd);
    ASSERT_TRUE(end) << "the run did not end:\n" << tester.output();
    EXPECT_EQ(end->code(), 0) << tester.output() << tester.errors();
    EXPECT_NE(tester.output().find("Successful run completed!"), std::string::npos)
        << tester.output();

    const std::vector<Expected> expected = expectedCommands(module);
    const std::vector<CommandRun> runs = commandRuns(bench.commandLog());
    ASSERT_EQ(describe(runs), describe(expected));
    for (std::size_t k = 0; k < runs.size(); ++k) {
      if (!expected[k].window) {
        EXPECT_EQ(runs[k].count, 1u) << "sent more than once: " << runs[k].command;
      }
    }

    // Both passes are recorded: title and duration, then per pass the heading, the
    // column line and one result line per entry.
    const CrLfLines data = readCrLfLines(bench.dataFile());
    EXPECT_TRUE(data.complete);
    EXPECT_EQ(data.lines.size(), 2 + 2 * (2 + module.entries.size()));
    EXPECT_EQ(resultLines(data.lines).size(), 2 * module.entries.size());
    const std::string summary = cadence::testing::readFile(bench.summaryFile());
    EXPECT_NE(summary.find("N7" + module.moduleType + " "), std::string::npos) << summary;
    EXPECT_NE(summary.find("N7" + module.moduleType + "Chksm"), std::string::npos) << summary;
  }
}

}  // namespace
}  // namespace cadence::e2e
