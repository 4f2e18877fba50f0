// Whole runs of the tester against the simulator over a real pseudo-terminal: the exact
// sequence of commands the module receives, in both passes, and the rate of the port at
// each command, read back from the simulator's command log.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "link/catalogue.h"
#include "link/configuration_command.h"
#include "link/port_text.h"
#include "state/run_state.h"
#include "support/run_rig.h"

namespace cadence::testing {
namespace {

// The module types run here, each with its entries as the catalogue holds them.
const std::string kModuleTypesRun[] = {"11", "50"};

// The data format code the module is set to for a "DATA" entry's format item.
std::string formatCodeOf(const std::string& formatItem) {
  static const std::map<std::string, std::string> kCodes = {
      {"eng", "00"}, {"pfs", "01"}, {"hex", "02"}, {"ohm", "03"}, {"inn", "00"}, {"out", "00"}};
  return kCodes.at(formatItem);
}

/// The module checksum: the sum of the character codes modulo 256, two uppercase hex digits.
std::string checksum(const std::string& command) {
  unsigned sum = 0;
  for (char c : command) sum += static_cast<unsigned char>(c);
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02X", sum % 256);
  return hex;
}

/// One expected stretch of the log: a single exchange, or a sampling window (one or more
/// of the same command).
struct Expected {
  unsigned baud;
  std::string command;
  bool window;
};

// The module's view of a run without checksums at one baud step, which the tester then
// repeats with checksums: the baud change (at the second rate of the baud table) with the
// fixture commands around the configuration command, then per entry its format
// configuration (DATA entries) and its window. The format code of the baud change is what the
// previous entry left, with "4" in front once checksums are on; the baud change's command
// never carries a checksum.
std::vector<Expected> expectedCommands(const ModuleCatalogue& module) {
  // The run's one baud step is the first row of the table.
  const unsigned changeRate = catalogueBaudRow(static_cast<int>(kBaudChangeRow)).baud;
  const BaudRow step = catalogueBaudRow(1);
  std::vector<Expected> out;
  auto single = [&](unsigned baud, const std::string& command) {
    out.push_back({baud, command, false});
  };
  const std::string configuration = configurationCommand(module.typeCode, step.baudCode, "");
  std::string formatCode = "00";
  for (const bool checksums : {false, true}) {
    auto sum = [checksums](const std::string& command) {
      return checksums ? command + checksum(command) : command;
    };
    if (checksums) formatCode = "4" + formatCode.substr(1);
    for (const char* fixture : {"#01A001", "#01A100", "#01A000"}) single(changeRate, fixture);
    single(changeRate, configuration + formatCode);
    for (const char* fixture : {"#01A001", "#01A101", "#01A000"}) single(changeRate, fixture);

    for (const CatalogueEntry& entry : module.entries) {
      const std::string base = entry.format.empty() ? "00" : formatCodeOf(entry.format);
      formatCode = (checksums ? "4" : "0") + base.substr(1);
      if (entry.label == "DATA") single(step.baud, sum(configuration + formatCode));
      const std::string command = entry.label == "CONFIG" ? configuration + formatCode : entry.text;
      out.push_back({step.baud, sum(command), true});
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
  std::vector<std::unique_ptr<Rig>> rigs;
  std::vector<std::unique_ptr<ChildProcess>> testers;
  for (const std::string& moduleType : kModuleTypesRun) {
    rigs.push_back(
        std::make_unique<Rig>(std::vector<std::string>{"--type", moduleType, "--instant"}));
    testers.push_back(std::make_unique<ChildProcess>(rigs.back()->testerOptions()));
    Answers answers;
    answers.type = moduleType;
    answers.port = "2";  // typed out, where the other runs take the default
    testers.back()->answer(answers.lines());
  }

  for (std::size_t i = 0; i < std::size(kModuleTypesRun); ++i) {
    const std::string& moduleType = kModuleTypesRun[i];
    const ModuleCatalogue module = moduleCatalogue(moduleType);
    SCOPED_TRACE("module type " + moduleType);
    ChildProcess& tester = *testers[i];
    const Rig& rig = *rigs[i];
    const auto end = tester.waitExit(kRunEnd);
    ASSERT_TRUE(end) << "the run did not end:\n" << tester.output();
    EXPECT_EQ(end->code(), 0) << tester.output() << tester.errors();
    EXPECT_NE(tester.output().find(kCompleted), std::string::npos) << tester.output();

    const std::vector<Expected> expected = expectedCommands(module);
    const std::vector<CommandRun> runs = commandRuns(rig.commandLog());
    ASSERT_EQ(describe(runs), describe(expected));
    for (std::size_t k = 0; k < runs.size(); ++k) {
      if (!expected[k].window) {
        EXPECT_EQ(runs[k].count, 1u) << "sent more than once: " << runs[k].command;
      }
    }

    // Both passes are recorded: title and duration, then per pass the heading, the
    // column line and one result line per entry.
    const CrLfLines data = readCrLfLines(rig.dataFile());
    EXPECT_TRUE(data.complete);
    EXPECT_EQ(data.lines.size(), 2 + 2 * (2 + module.entries.size()));
    EXPECT_EQ(resultLines(data.lines).size(), 2 * module.entries.size());
    const std::string summary = readFile(rig.summaryFile());
    EXPECT_NE(summary.find("N7" + moduleType + " "), std::string::npos) << summary;
    EXPECT_NE(summary.find("N7" + moduleType + "Chksm"), std::string::npos) << summary;
  }
}

}  // namespace
}  // namespace cadence::testing
