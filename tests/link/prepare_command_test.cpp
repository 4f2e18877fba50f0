// Command preparation: the next catalogue entry, its data-format code, and for "DATA"
// entries the configuration command that sets the format at the step's own rate.

#include "link/prepare_command.h"

#include <gtest/gtest.h>

#include "link/catalogue.h"
#include "state/run_end.h"
#include "support/prepared_run.h"

namespace cadence::testing {
namespace {

// Walks module catalogues through prepareCommand on a fake platform and checks what each call
// leaves in the run state and what it puts on the serial line. prepareLikeTheRun selects the
// catalogue and sets commandIndex to 1; each later prepareCommand takes the following entry, so an
// entry is reached only by preparing those before it. prepareAll does this for a whole list and
// pairs each entry with the commands sent for it. Tests that need another module type, rate or
// reply build their own platform, so neither the position in the list nor the log of sent commands
// carries over.
struct PrepareCommandTest : ::testing::Test {
  FakePlatform p;
  // An alias into p, so p has to stay declared before it: members are initialised in declaration
  // order.
  RunState& s = p.run.state;

  PrepareCommandTest() { prepareLikeTheRun(p.run, "11"); }

  struct Prepared {
    std::string label;
    std::string text;
    std::string formatCode;
    std::vector<std::string> sent;  // commands sent while preparing the entry
  };

  // Prepares every entry of the selected list in turn.
  std::vector<Prepared> prepareAll(FakePlatform& fp) {
    std::vector<Prepared> out;
    for (int i = 1; i <= static_cast<int>(fp.run.state.commandCount); ++i) {
      // The sent log grows over the whole run, so its size before the call marks where this
      // entry's commands begin. For type 11, entry 6 starts with one command logged and ends with
      // two; only the second belongs to it.
      const std::size_t before = fp.serial.sent.size();
      prepareCommand(fp.run);
      Prepared e{fp.run.state.entryLabel, fp.run.state.entryText, fp.run.state.formatCode, {}};
      for (std::size_t k = before; k < fp.serial.sent.size(); ++k)
        e.sent.push_back(fp.serial.sent[k].command);
      out.push_back(e);
      // Holds for entries that send nothing too. EXPECT is needed here: a fatal ASSERT returns
      // without a value, which does not compile in a function returning a vector.
      EXPECT_FALSE(fp.run.ModulePort.isOpen()) << "entry " << i;
    }
    return out;
  }
};

TEST_F(PrepareCommandTest, Type11ConfiguresOnlyItsDataEntries) {
  struct Case {
    float checksumOn;
    std::vector<std::string> codes;
    std::vector<std::vector<std::string>> sent;
  };
  const Case cases[] = {
      {0,
       {"00", "00", "00", "00", "00", "01", "02"},
       {{}, {}, {}, {}, {"%0000000700"}, {"%0000000701"}, {"%0000000702"}}},
      // With checksums the format code begins with 4 and the command carries its checksum.
      {1,
       {"40", "40", "40", "40", "40", "41", "42"},
       {{}, {}, {}, {}, {"%000000074010"}, {"%000000074111"}, {"%000000074212"}}},
  };
  for (const Case& c : cases) {
    FakePlatform fresh;
    prepareLikeTheRun(fresh.run, "11");
    // Set after the preparation, which leaves the start code at "00". The expected "40" on the
    // first entry therefore shows that prepareCommand works out the code anew.
    fresh.run.state.settings.checksumOn = c.checksumOn;
    const std::vector<Prepared> entries = prepareAll(fresh);
    ASSERT_EQ(entries.size(), 7u);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(entries[i].formatCode, c.codes[i])
          << "entry " << i + 1 << ", checksums " << c.checksumOn;
      EXPECT_EQ(entries[i].sent, c.sent[i]) << "entry " << i + 1 << ", checksums " << c.checksumOn;
    }
    // Every configuration command went out at the step's own rate.
    for (const auto& sent : fresh.serial.sent) EXPECT_EQ(sent.baud, 19200u);
  }
}

TEST_F(PrepareCommandTest, EveryTypesEntriesComeInCatalogueOrder) {
  for (std::string_view type : kModuleTypes) {
    FakePlatform fresh;
    prepareLikeTheRun(fresh.run, std::string(type));
    // The expectation comes from the same catalogue, so this test pins order and completeness, not
    // the wording of the entries.
    const std::vector<CatalogueEntry> expected = moduleCatalogue(std::string(type)).entries;
    const std::vector<Prepared> entries = prepareAll(fresh);
    // Fatal, because the loop below indexes both lists by the same i.
    ASSERT_EQ(entries.size(), expected.size()) << type;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(entries[i].label, expected[i].label) << type << " entry " << i + 1;
      EXPECT_EQ(entries[i].text, expected[i].text) << type << " entry " << i + 1;
    }
  }
}

TEST_F(PrepareCommandTest, EntryValuesAndFormatDescriptions) {
  const std::vector<CatalogueEntry> type11 = moduleCatalogue("11").entries;
  prepareCommand(p.run);
  EXPECT_EQ(s.entryLabel, type11[0].label);
  EXPECT_EQ(s.entryText, type11[0].text);
  EXPECT_EQ(s.entryFormat, "");
  // One entry is already prepared; four more calls make the fifth, type11[4], current, which is
  // the first "DATA" entry.
  for (int i = 0; i < 4; ++i) prepareCommand(p.run);
  EXPECT_EQ(s.entryLabel, "DATA");
  EXPECT_EQ(s.entryText, type11[4].text);
  EXPECT_EQ(s.entryFormat, " using ENGINEERING UNITS data format");
  EXPECT_EQ(s.commandToSend, "%0000000700");
  // The exchange stores the acknowledgement without its carriage return.
  EXPECT_EQ(s.reply, "!00");
  prepareCommand(p.run);
  EXPECT_EQ(s.entryFormat, " using PERCENT FS data format");
  prepareCommand(p.run);
  EXPECT_EQ(s.entryFormat, " using 2's COMP HEX data format");
}

TEST_F(PrepareCommandTest, Type50DigitalEntriesUseFormatZero) {
  FakePlatform fresh;
  prepareLikeTheRun(fresh.run, "50", 2);
  RunState& t = fresh.run.state;
  const std::vector<CatalogueEntry> type50 = moduleCatalogue("50").entries;
  prepareCommand(fresh.run);  // CONFIG
  prepareCommand(fresh.run);  // CFG STAT
  prepareCommand(fresh.run);
  EXPECT_EQ(t.entryText, type50[2].text);
  EXPECT_EQ(t.formatCode, "00");
  EXPECT_EQ(t.entryFormat, " DIGITAL IN");
  EXPECT_EQ(t.entryFormat.back(), 'N');
  prepareCommand(fresh.run);
  EXPECT_EQ(t.entryText, type50[3].text);
  EXPECT_EQ(t.formatCode, "00");
  EXPECT_EQ(t.entryFormat, " DIGITAL OUT");
  EXPECT_EQ(t.entryFormat.back(), 'T');
  // Both digital entries send the same configuration and share code 00, so only entryFormat tells
  // input from output. The command ends in baud code 06, for row 2, and format 00.
  ASSERT_EQ(fresh.serial.sent.size(), 2u);
  EXPECT_EQ(fresh.serial.sent[0].command, "%0000400600");
  EXPECT_EQ(fresh.serial.sent[1].command, "%0000400600");
  EXPECT_EQ(fresh.serial.sent[1].baud, 9600u);
}

TEST_F(PrepareCommandTest, Type13OhmsFormatIsCodeThree) {
  for (float checksumOn : {0.0f, 1.0f}) {
    FakePlatform fresh;
    prepareLikeTheRun(fresh.run, "13", 3);
    fresh.run.state.settings.checksumOn = checksumOn;
    const std::vector<Prepared> entries = prepareAll(fresh);
    ASSERT_EQ(entries.size(), 8u);
    EXPECT_EQ(entries[6].formatCode, checksumOn == 1 ? "43" : "03");
    // The state describes the last entry prepared, the eighth; the ohms entry checked above is the
    // seventh.
    EXPECT_EQ(fresh.run.state.entryFormat, " using 2's COMP HEX data format");
    ASSERT_EQ(entries[6].sent.size(), 1u);
    // The first 11 characters are the command without its checksum. With checksums on,
    // "%0000200543" adds up to 531, hexadecimal 213, so "13" follows it.
    EXPECT_EQ(entries[6].sent[0].substr(0, 11), checksumOn == 1 ? "%0000200543" : "%0000200503");
    for (const auto& sent : fresh.serial.sent) EXPECT_EQ(sent.baud, 4800u);
  }
}

TEST_F(PrepareCommandTest, Type21DataEntriesSetTheirFormats) {
  FakePlatform fresh;
  prepareLikeTheRun(fresh.run, "21", 2);
  const std::vector<Prepared> entries = prepareAll(fresh);
  ASSERT_EQ(entries.size(), 12u);
  // The catalogue does not list the formats in the order of their codes: entries 7, 8 and 10 set
  // 01, 00 and 02.
  EXPECT_EQ(entries[6].sent, std::vector<std::string>{"%0000300601"});
  EXPECT_EQ(entries[7].sent, std::vector<std::string>{"%0000300600"});
  EXPECT_EQ(entries[9].sent, std::vector<std::string>{"%0000300602"});
  // An entry after a "DATA" entry goes back to format 00.
  EXPECT_EQ(entries[8].formatCode, "00");
  EXPECT_EQ(entries[10].formatCode, "00");
  EXPECT_EQ(fresh.serial.sent.size(), 3u);
}

TEST_F(PrepareCommandTest, ARefusedFormatIsAModuleFailure) {
  // A refusal and a silent module must end the same way.
  for (std::optional<std::string> reply :
       {std::optional<std::string>("?00\r"), std::optional<std::string>()}) {
    FakePlatform fresh;
    prepareLikeTheRun(fresh.run, "11");
    fresh.serial.module = [reply](const std::string&, unsigned) { return reply; };
    // The first four entries of type 11 need no configuration, so the module's reply cannot matter
    // until the fifth.
    for (int i = 0; i < 4; ++i) prepareCommand(fresh.run);
    EXPECT_TRUE(fresh.serial.sent.empty());
    EXPECT_THROW(prepareCommand(fresh.run), ModuleFailure);
    // One command only: a failed configuration is not tried again.
    EXPECT_EQ(fresh.serial.sent.size(), 1u);
    EXPECT_TRUE(fresh.run.ModulePort.isOpen());  // the abort path closes it
  }
}

TEST_F(PrepareCommandTest, APortLeftOpenIsClosedBeforeTheConfiguration) {
  openModulePort(p.run, kBaudChangeRow);
  for (int i = 0; i < 5; ++i) prepareCommand(p.run);
  // One opening is the test's own, the other comes from the fifth entry. The rate below is that of
  // baudIndex 1, not of the row the port was left open at.
  EXPECT_EQ(p.serial.opens, 2);
  ASSERT_EQ(p.serial.sent.size(), 1u);
  EXPECT_EQ(p.serial.sent[0].baud, 19200u);
  EXPECT_FALSE(p.run.ModulePort.isOpen());
}

}  // namespace
}  // namespace cadence::testing
