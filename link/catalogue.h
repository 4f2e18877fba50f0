#pragma once
// The built-in command catalogue: the baud table line and, for each module type, a
// header line (type code, command count) and its entry lines (label, command text and,
// for "DATA" entries, the format). It is read item by item through one shared position.

#include <string>
#include <string_view>
#include <vector>

namespace cadence {

struct BaudRow;
struct RunState;

/// One entry of a module type's list: the label, the command text and, for "DATA"
/// entries, the format (empty otherwise).
struct CatalogueEntry {
  std::string label;
  std::string text;
  std::string format;

  bool operator==(const CatalogueEntry&) const = default;
};

/// The longest reply a command of the catalogue gets, in characters on the line: "!00" and
/// a seven-character value ("!00+0025.0", "!00+050.00"), its checksum and the CR.
inline constexpr std::size_t kLongestReplyCharacters = 13;

/// The shortest reply timeout that lets the longest reply arrive whole at the slowest rate
/// of the baud table: its line time, rounded up to the millisecond (0.434 s at 300 baud).
double shortestReplyTimeout();

/// The module types the catalogue knows, in catalogue order.
inline constexpr std::string_view kModuleTypes[] = {"11", "12", "13", "21", "50"};

bool knownModuleType(const std::string& moduleType);

/// Returns the next item as text and advances the read position. Throws FatalError
/// ("Out of DATA") past the last line.
std::string readCatalogueItem(RunState& s);
/// Returns the next item as a number (its decimal value).
float readCatalogueNumber(RunState& s);

/// Moves the read position to the header of `moduleType`, then reads `typeCode` and
/// `commandCount`. Returns false, reading nothing, for a type the catalogue lacks.
bool selectCatalogue(RunState& s);
/// Moves the read position back to the first item of the first line.
void restoreCatalogue(RunState& s);

/// Reads the next entry: its label, its command text and, after "DATA", its format.
CatalogueEntry readCatalogueEntry(RunState& s);

/// Loads `BaudTable` rows 1 to kBaudSteps from the first line, each rate read as a number
/// too; the read position is left just behind that line.
void loadBaudTable(RunState& s);

// The catalogue's contents, each read from the start through a read position of its own:
// no run's read position moves.

/// The baud table row `row` (1 to kBaudSteps).
BaudRow catalogueBaudRow(int row);

/// The type code and the entries of a module type; empty for a type the catalogue lacks.
struct ModuleCatalogue {
  std::string typeCode;
  std::vector<CatalogueEntry> entries;
};
ModuleCatalogue moduleCatalogue(const std::string& moduleType);

}  // namespace cadence
