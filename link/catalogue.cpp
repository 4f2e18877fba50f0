/*
 * Keeps the command lists of the module types as comma-separated text and serves them one item at
 * a time. The read position lives in RunState, so each read starts where the previous one stopped
 * and calls must follow the order of the text. A caller first places the position, by
 * selectCatalogue or restoreCatalogue, then reads on. Header positions are worked out at compile
 * time, and static assertions check the counts against the table sizes.
 */
#include "link/catalogue.h"

#include <array>
#include <cmath>

#include "formats/number_format.h"
#include "link/line_time.h"
#include "platform/errors.h"
#include "state/run_state.h"

namespace cadence {

namespace {

// The blocks must stand in the order of kModuleTypes. Adding or removing an entry also means
// changing the count in its header line and the array size.
constexpr std::array<std::string_view, 44> kLines = {
    "19200,07,9600,06,4800,05,2400,04,1200,03,600,02,300,01",
    // module type 11
    "00,7",
    "SPAN CAL,$000",
    "CONFIG,%",
    "CJC STAT,$003",
    "CFG STAT,$002",
    "DATA,#00,eng",
    "DATA,#00,pfs",
    "DATA,#00,hex",
    // module type 12
    "07,6",
    "SPAN CAL,$000",
    "CONFIG,%",
    "CFG STAT,$002",
    "DATA,#00,eng",
    "DATA,#00,pfs",
    "DATA,#00,hex",
    // module type 13
    "20,8",
    "SPAN CAL,$000",
    "OFST CAL,$001",
    "CONFIG,%",
    "CFG STAT,$002",
    "DATA,#00,pfs",
    "DATA,#00,eng",
    "DATA,#00,ohm",
    "DATA,#00,hex",
    // module type 21
    "30,12",
    "4mA CAL,$000",
    "20mA CAL,$001",
    "CONFIG,%",
    "START CURRENT,$004",
    "CURRENT RDBK,$008",
    "LAST VAL,$006",
    "DATA,#00+050.00,pfs",
    "DATA,#0020.000,eng",
    "CFG STAT,$002",
    "DATA,#00FFF,hex",
    "TRIM CAL,$00300",
    "RESET STATUS,$005",
    // module type 50
    "40,5",
    "CONFIG,%",
    "CFG STAT,$002",
    "DATA,$006,inn",
    "DATA,#00A000,out",
    "RESET STAT,$005",
};

// The command count of a header line ("type code,count").
constexpr int headerCount(std::string_view header) {
  int count = 0;
  // For "30,12" the digits after the comma build 1, then 12; only digits may follow the comma.
  for (char c : header.substr(header.find(',') + 1)) count = count * 10 + (c - '0');
  return count;
}

// The header line of each module type, in the order of kModuleTypes: each list follows
// the previous one's header and entries, the first the baud table line.
constexpr std::array<int, std::size(kModuleTypes)> headerLines() {
  std::array<int, std::size(kModuleTypes)> lines{};
  int line = 1;
  for (int& header : lines) {
    header = line;
    // Steps over the header and its entries: from 1, with 7 entries, to 9, then on to 16, 25 and
    // 38.
    line += 1 + headerCount(kLines[static_cast<std::size_t>(line)]);
  }
  return lines;
}

constexpr auto kHeaderLines = headerLines();

constexpr bool listsFitTheRateTable() {
  for (int header : kHeaderLines)
    if (headerCount(kLines[static_cast<std::size_t>(header)]) > kMostCommands) return false;
  return true;
}

constexpr std::size_t itemCount(std::string_view line) {
  std::size_t items = 1;
  for (char c : line)
    if (c == ',') ++items;
  return items;
}

// The last header is at 38 and counts 5 entries, so 38 + 1 + 5 must equal the 44 lines.
static_assert(kHeaderLines.back() + 1 + headerCount(kLines[kHeaderLines.back()]) ==
                  static_cast<int>(kLines.size()),
              "the last list ends the catalogue");
static_assert(listsFitTheRateTable(), "every list fits the rate table's columns");
// Each step takes a rate and a code. With fewer items loadBaudTable would read on into the first
// module header.
static_assert(itemCount(kLines[0]) == 2 * kBaudSteps, "the baud table line fills the table");

}  // namespace

bool knownModuleType(const std::string& moduleType) {
  for (std::string_view type : kModuleTypes)
    if (moduleType == type) return true;
  return false;
}

std::string readCatalogueItem(RunState& s) {
  CataloguePosition& at = s.cataloguePosition;
  // Reading the very last item leaves the position here without an error; only the next read
  // throws.
  if (at.line >= static_cast<int>(kLines.size()))
    throw FatalError("Out of DATA", "the command catalogue");
  const std::string_view line = kLines[static_cast<std::size_t>(at.line)];
  const std::size_t comma = line.find(',', at.offset);
  const std::size_t end = comma == std::string_view::npos ? line.size() : comma;
  std::string_view item = line.substr(at.offset, end - at.offset);
  // No further comma means this was the line's last item, so the next read begins a new line. In
  // "DATA,#00,eng" the offsets run 0, 5, 9, then 0 on the following line.
  if (comma == std::string_view::npos) {
    ++at.line;
    at.offset = 0;
  } else {
    at.offset = comma + 1;
  }
  while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
  while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
  return std::string(item);
}

float readCatalogueNumber(RunState& s) {
  float value = 0;
  readNumber(readCatalogueItem(s), 0, value);
  return value;
}

bool selectCatalogue(RunState& s) {
  for (std::size_t i = 0; i < std::size(kModuleTypes); ++i) {
    if (s.settings.moduleType == kModuleTypes[i]) {
      // The type code and count are read in the order they stand in the header, which leaves the
      // position at the type's first entry.
      s.cataloguePosition = {kHeaderLines[i], 0};
      s.typeCode = readCatalogueItem(s);
      s.commandCount = readCatalogueNumber(s);
      return true;
    }
  }
  return false;
}

void restoreCatalogue(RunState& s) { s.cataloguePosition = {}; }

CatalogueEntry readCatalogueEntry(RunState& s) {
  CatalogueEntry entry;
  entry.label = readCatalogueItem(s);
  entry.text = readCatalogueItem(s);
  // Only "DATA" lines have a third item; reading one after another label would swallow the next
  // line's label.
  if (entry.label == "DATA") entry.format = readCatalogueItem(s);
  return entry;
}

void loadBaudTable(RunState& s) {
  restoreCatalogue(s);
  // Rows count from 1, so row 0 is left untouched.
  for (int row = 1; row <= kBaudSteps; ++row) {
    BaudRow& into = s.BaudTable[static_cast<std::size_t>(row)];
    into.rateText = readCatalogueItem(s);
    into.baudCode = readCatalogueItem(s);
    float rate = 0;
    readNumber(into.rateText, 0, rate);
    into.baud = static_cast<unsigned>(rate);
  }
}

BaudRow catalogueBaudRow(int row) {
  RunState reader;
  loadBaudTable(reader);
  return reader
      .BaudTable[static_cast<std::size_t>(tableIndex(static_cast<float>(row), kRateTableRows))];
}

double shortestReplyTimeout() {
  // Relies on the baud line running from fastest to slowest, which makes its last row the slowest.
  const unsigned slowest = catalogueBaudRow(kBaudSteps).baud;
  return std::ceil(lineTimeSeconds(kLongestReplyCharacters, slowest) * 1000.0) / 1000.0;
}

ModuleCatalogue moduleCatalogue(const std::string& moduleType) {
  RunState reader;
  reader.settings.moduleType = moduleType;
  ModuleCatalogue catalogue;
  if (!selectCatalogue(reader)) return catalogue;
  catalogue.typeCode = reader.typeCode;
  // Stops after the header's count, since reading further would take the next type's header as an
  // entry.
  for (int i = 0; i < static_cast<int>(reader.commandCount); ++i)
    catalogue.entries.push_back(readCatalogueEntry(reader));
  return catalogue;
}

}  // namespace cadence
