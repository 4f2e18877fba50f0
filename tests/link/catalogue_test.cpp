// The built-in catalogue read through its one read position: the baud table line, the
// header of each module type and its entries, in order.

#include "link/catalogue.h"

#include <gtest/gtest.h>

#include <vector>

#include "link/line_time.h"
#include "platform/errors.h"
#include "state/run_state.h"

namespace cadence {
namespace {

using Entry = CatalogueEntry;  // an empty format: the entry has no format item

}  // namespace

// Declared in cadence itself and not in the unnamed namespace around it, because GoogleTest finds
// a printer by argument-dependent lookup in the namespace of CatalogueEntry. Inside the unnamed
// one it would not be found, and a failed comparison would show raw bytes.
std::ostream& operator<<(std::ostream& out, const CatalogueEntry& e) {
  return out << "{" << e.label << ", " << e.text << ", " << e.format << "}";
}

namespace {

// What the catalogue must yield for one module type; the header's entry count is checked against
// the size of entries.
struct TypeCase {
  std::string moduleType;
  std::string typeCode;
  std::vector<Entry> entries;
};

// The cases stand in the order of the lists in the catalogue.
// EveryListEndsRightBeforeTheNextHeader relies on it, taking the next case's typeCode as the item
// that follows a list, so a new type belongs at its place in that order.
const std::vector<TypeCase>& typeCases() {
  static const std::vector<TypeCase> cases = {
      {"11",
       "00",
       {{"SPAN CAL", "$000", ""},
        {"CONFIG", "%", ""},
        {"CJC STAT", "$003", ""},
        {"CFG STAT", "$002", ""},
        {"DATA", "#00", "eng"},
        {"DATA", "#00", "pfs"},
        {"DATA", "#00", "hex"}}},
      {"12",
       "07",
       {{"SPAN CAL", "$000", ""},
        {"CONFIG", "%", ""},
        {"CFG STAT", "$002", ""},
        {"DATA", "#00", "eng"},
        {"DATA", "#00", "pfs"},
        {"DATA", "#00", "hex"}}},
      {"13",
       "20",
       {{"SPAN CAL", "$000", ""},
        {"OFST CAL", "$001", ""},
        {"CONFIG", "%", ""},
        {"CFG STAT", "$002", ""},
        {"DATA", "#00", "pfs"},
        {"DATA", "#00", "eng"},
        {"DATA", "#00", "ohm"},
        {"DATA", "#00", "hex"}}},
      {"21",
       "30",
       {{"4mA CAL", "$000", ""},
        {"20mA CAL", "$001", ""},
        {"CONFIG", "%", ""},
        {"START CURRENT", "$004", ""},
        {"CURRENT RDBK", "$008", ""},
        {"LAST VAL", "$006", ""},
        {"DATA", "#00+050.00", "pfs"},
        {"DATA", "#0020.000", "eng"},
        {"CFG STAT", "$002", ""},
        {"DATA", "#00FFF", "hex"},
        {"TRIM CAL", "$00300", ""},
        {"RESET STATUS", "$005", ""}}},
      {"50",
       "40",
       {{"CONFIG", "%", ""},
        {"CFG STAT", "$002", ""},
        {"DATA", "$006", "inn"},
        {"DATA", "#00A000", "out"},
        {"RESET STAT", "$005", ""}}},
  };
  return cases;
}

// GoogleTest builds a new fixture for each test, so each starts with a fresh RunState and its
// initial read position; inside one test the position carries over from read to read.
struct CatalogueTest : ::testing::Test {
  RunState s;

  // Reads one entry the way command preparation does: the format only after "DATA".
  Entry readEntry() { return readCatalogueEntry(s); }
};

// Rate and code alternate, fastest rate first. Row r, counted from 1, has its rate at index 2r - 2
// and its code at 2r - 1: row 2 is items 2 and 3, "9600" and "06".
const std::vector<std::string> kBaudTableItems = {"19200", "07",   "9600", "06",   "4800",
                                                  "05",    "2400", "04",   "1200", "03",
                                                  "600",   "02",   "300",  "01"};

// The shortest reply timeout lets the longest reply of the catalogue arrive whole at
// the slowest rate: 13 characters at 300 baud take 0.4333 s.
TEST(ReplyTimeoutTest, TheShortestCoversTheLongestReplyAtTheSlowestRate) {
  // 13 characters of ten bits are 130 bits, and 130 / 300 = 0.4333 s, so 0.434 is the next whole
  // millisecond above it.
  EXPECT_DOUBLE_EQ(shortestReplyTimeout(), 0.434);
  EXPECT_GE(shortestReplyTimeout(),
            lineTimeSeconds(kLongestReplyCharacters, catalogueBaudRow(kBaudSteps).baud));
}

TEST_F(CatalogueTest, TheBaudTableLineComesFirst) {
  std::vector<std::string> items;
  // Seven rows of two items each.
  for (int i = 0; i < 14; ++i) items.push_back(readCatalogueItem(s));
  EXPECT_EQ(items, kBaudTableItems);
  // The line's end ends its last item; reading goes on with the header of type 11.
  EXPECT_EQ(readCatalogueItem(s), "00");
  // The number after the type code is the entry count, 7 for type 11.
  EXPECT_EQ(readCatalogueNumber(s), 7);
}

TEST_F(CatalogueTest, TheBaudTableLoadsRowByRowAndLeavesThePositionBehindIt) {
  s.settings.moduleType = "21";
  ASSERT_TRUE(selectCatalogue(s));
  // Moves the position into the list of type 21, so the load passes only if it goes back to the
  // baud table line by itself.
  readEntry();
  loadBaudTable(s);
  // Fatal on purpose: with more rows the loop would index past the 14 expected items.
  ASSERT_EQ(kBaudSteps, 7);
  for (int row = 1; row <= kBaudSteps; ++row) {
    const std::string& rate = kBaudTableItems[static_cast<std::size_t>(2 * row - 2)];
    const std::string& code = kBaudTableItems[static_cast<std::size_t>(2 * row - 1)];
    EXPECT_EQ(s.BaudTable[static_cast<std::size_t>(row)].rateText, rate) << row;
    EXPECT_EQ(s.BaudTable[static_cast<std::size_t>(row)].baudCode, code) << row;
    EXPECT_EQ(s.BaudTable[static_cast<std::size_t>(row)].baud, std::stoul(rate)) << row;
    EXPECT_EQ(catalogueBaudRow(row).rateText, rate) << row;
    EXPECT_EQ(catalogueBaudRow(row).baudCode, code) << row;
  }
  EXPECT_EQ(readCatalogueItem(s), "00");
}

TEST_F(CatalogueTest, TheContentsOfEachTypeReadAsARunReadsThem) {
  for (const TypeCase& c : typeCases()) {
    const ModuleCatalogue catalogue = moduleCatalogue(c.moduleType);
    EXPECT_EQ(catalogue.typeCode, c.typeCode) << c.moduleType;
    EXPECT_EQ(catalogue.entries, c.entries) << c.moduleType;
    EXPECT_LE(catalogue.entries.size(), static_cast<std::size_t>(kMostCommands));
  }
  // An unknown type gives an empty catalogue, not an exception.
  EXPECT_TRUE(moduleCatalogue("14").entries.empty());
  EXPECT_EQ(moduleCatalogue("14").typeCode, "");
}

TEST_F(CatalogueTest, EachTypeYieldsItsEntriesInOrder) {
  for (const TypeCase& c : typeCases()) {
    // The same RunState serves all types in turn, so each selection has to replace the code, count
    // and position left by the one before.
    s.settings.moduleType = c.moduleType;
    ASSERT_TRUE(selectCatalogue(s)) << c.moduleType;
    EXPECT_EQ(s.typeCode, c.typeCode) << c.moduleType;
    EXPECT_EQ(s.commandCount, static_cast<float>(c.entries.size())) << c.moduleType;
    std::vector<Entry> entries;
    // A format is read only after "DATA", so one item too many or too few would shift every later
    // entry and show up in the comparison.
    for (std::size_t i = 0; i < c.entries.size(); ++i) entries.push_back(readEntry());
    EXPECT_EQ(entries, c.entries) << c.moduleType;
  }
}

TEST_F(CatalogueTest, EveryListEndsRightBeforeTheNextHeader) {
  const std::vector<TypeCase>& cases = typeCases();
  // Stops one short of the end, as the last case has no following header.
  for (std::size_t t = 0; t + 1 < cases.size(); ++t) {
    s.settings.moduleType = cases[t].moduleType;
    ASSERT_TRUE(selectCatalogue(s));
    for (std::size_t i = 0; i < cases[t].entries.size(); ++i) readEntry();
    // After the seven entries of type 11, for example, the next item must be "07", the code of
    // type 12.
    EXPECT_EQ(readCatalogueItem(s), cases[t + 1].typeCode) << "after type " << cases[t].moduleType;
  }
  // Type 50 is the last list: past it there is nothing more to read.
  s.settings.moduleType = "50";
  ASSERT_TRUE(selectCatalogue(s));
  for (int i = 0; i < 5; ++i) readEntry();
  EXPECT_THROW(readCatalogueItem(s), FatalError);
}

TEST_F(CatalogueTest, TypeCodeIsKeptAsText) {
  s.settings.moduleType = "11";
  ASSERT_TRUE(selectCatalogue(s));
  // As a number, "00" would shrink to 0 and lose a digit.
  EXPECT_EQ(s.typeCode, "00");
  s.settings.moduleType = "21";
  ASSERT_TRUE(selectCatalogue(s));
  EXPECT_EQ(s.typeCode, "30");
  EXPECT_EQ(s.commandCount, 12);
}

TEST_F(CatalogueTest, ANewSelectionStartsAgainAtTheFirstEntry) {
  s.settings.moduleType = "11";
  ASSERT_TRUE(selectCatalogue(s));
  // Reads the whole list, leaving the position at the header of type 12.
  for (int i = 0; i < 7; ++i) readEntry();
  ASSERT_TRUE(selectCatalogue(s));
  EXPECT_EQ(readEntry(), (Entry{"SPAN CAL", "$000", ""}));
  // Also from the middle of the list.
  readEntry();
  readEntry();
  ASSERT_TRUE(selectCatalogue(s));
  EXPECT_EQ(readEntry(), (Entry{"SPAN CAL", "$000", ""}));
}

TEST_F(CatalogueTest, AnUnknownTypeSelectsAndReadsNothing) {
  s.settings.moduleType = "13";
  ASSERT_TRUE(selectCatalogue(s));
  readEntry();
  // A copy, taken one entry into the list of type 13, to compare with after each refused
  // selection.
  const CataloguePosition before = s.cataloguePosition;
  // Only an exact match counts: a prefix, an extra digit or a blank on either side is refused, and
  // "5O" ends in a letter, not a zero.
  for (const char* type : {"", "1", "111", "11 ", " 11", "14", "5O", "N711"}) {
    s.settings.moduleType = type;
    EXPECT_FALSE(knownModuleType(type)) << type;
    EXPECT_FALSE(selectCatalogue(s)) << type;
    EXPECT_EQ(s.cataloguePosition.line, before.line) << type;
    EXPECT_EQ(s.cataloguePosition.offset, before.offset) << type;
    // Code and count are still those of type 13, which has 8 entries.
    EXPECT_EQ(s.typeCode, "20") << type;
    EXPECT_EQ(s.commandCount, 8) << type;
  }
  for (std::string_view type : kModuleTypes) EXPECT_TRUE(knownModuleType(std::string(type)));
}

TEST_F(CatalogueTest, RestoreGoesBackToTheBaudTableLine) {
  s.settings.moduleType = "21";
  ASSERT_TRUE(selectCatalogue(s));
  for (int i = 0; i < 4; ++i) readEntry();
  restoreCatalogue(s);
  EXPECT_EQ(readCatalogueItem(s), "19200");
  EXPECT_EQ(readCatalogueItem(s), "07");
}

}  // namespace
}  // namespace cadence
