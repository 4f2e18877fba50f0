#pragma once
// The run state: everything the steps of a run share. Every number is single precision
// and 0 at start, every text empty; flags hold 0 or 1, counters whole numbers.

#include <array>
#include <string>
#include <vector>

#include "state/window_tally.h"

namespace cadence {

/// The baud steps a run can measure: the rows of the baud table, fastest first.
inline constexpr int kBaudSteps = 7;
/// The most commands the catalogue lists for one module type.
inline constexpr int kMostCommands = 12;
/// The rate table's rows (baud steps, row 0 unused) and columns (command indexes, column 0
/// unused).
inline constexpr int kRateTableRows = kBaudSteps + 1;
inline constexpr int kRateTableColumns = kMostCommands + 1;

struct RunSettings {
  std::string moduleType;
  std::string portName;
  std::string dataDrive;
  std::string dataFileName;
  std::string dataFileMode;
  float windowSeconds = 0;
  float baudSteps = 0;
  float checksumOn = 0;
};

/// Whether the data file is written over (created empty) rather than appended to: the mode's
/// first letter is "O" ("O", "Overwrite"). Any other first letter, a lower-case "o" and an
/// empty mode included, appends, so that a hand-edited mode never empties a file.
inline bool replacesDataFile(const RunSettings& settings) {
  return !settings.dataFileMode.empty() && settings.dataFileMode[0] == 'O';
}

struct BaudRow {
  std::string rateText;  ///< the rate as the port text and the screen show it ("19200")
  std::string baudCode;  ///< the module's code for the rate, in the configuration command
  unsigned baud = 0;     ///< the rate in baud, read from rateText once, at the load
};

/// Where the next catalogue item is read: a line and the character offset in it.
struct CataloguePosition {
  int line = 0;
  std::size_t offset = 0;
};

struct RunState {
  RunSettings settings;

  std::string title;
  float saveOnExit = 0;
  float baudIndex = 0;
  float commandIndex = 0;
  float presetUsed = 0;

  std::string comOptions;
  std::string fixtureCommand1;
  std::string fixtureCommand2;
  std::string fixtureCommand3;
  std::string fixtureCommand4;

  std::string typeCode;
  float commandCount = 0;
  CataloguePosition cataloguePosition;

  std::string entryLabel;
  std::string entryText;
  std::string entryFormat;
  std::string formatCode;
  std::string reply;
  std::string commandToSend;

  float sampleCount = 0;
  std::string sampleReply;
  float samplesPerSec = 0;

  /// Rows 1 to kBaudSteps, fastest first; row 0 is not used.
  std::array<BaudRow, kRateTableRows> BaudTable;
  /// The baud steps by the command indexes in one block: row b, column c is number
  /// kRateTableColumns * b + c.
  std::array<float, kRateTableRows * kRateTableColumns> RateTable{};
  /// The label of each command index, with its format tag for "DATA" entries.
  std::array<std::string, kRateTableColumns> LabelTable;

  /// The pass under way has its summary block already: a cancel then writes no second one.
  bool passSummaryWritten = false;

  /// Beside the rate of the window under way: its exchange times and line figures.
  WindowTally tally;

  /// Why the data file failed to open, for each failure the run recovered from on drive C:
  /// ("Disk not ready in a:n7cadenc.dat"), a repeat of the same reason kept once.
  std::vector<std::string> driveFailures;

  float& rateCell(int baudStep, int command) {
    return RateTable[static_cast<std::size_t>(kRateTableColumns * baudStep + command)];
  }
  float rateAt(int baudStep, int command) const {
    return RateTable[static_cast<std::size_t>(kRateTableColumns * baudStep + command)];
  }
  const BaudRow& baudRow(float index) const;
};

/// A counter as a table index: the nearest whole number, kept inside [0, limit).
int tableIndex(float counter, int limit);

}  // namespace cadence
