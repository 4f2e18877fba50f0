#pragma once
// The built-in command catalogue: the baud table line and, for each module type, a
// header line (type code, command count) and its entry lines (label, command text and,
// for "DATA" entries, the format). It is read item by item through one shared position.

#include <string>
#include <string_view>

namespace cadence {

struct RunState;

/// The module types the catalogue knows, in catalogue order.
inline constexpr std::string_view kModuleTypes[] = {"11", "12", "13", "21", "50"};

bool knownModuleType(const std::string& moduleType);

/// Returns the next item as text and advances the read position. Throws PlatformError
/// ("Out of DATA") past the last line.
std::string readCatalogueItem(RunState& s);
/// Returns the next item as a number (its decimal value).
float readCatalogueNumber(RunState& s);

/// Moves the read position to the header of `moduleType`, then reads `typeCode` and
/// `commandCount`. Returns false, reading nothing, for a type the catalogue lacks.
bool selectCatalogue(RunState& s);
/// Moves the read position back to the first item of the first line.
void restoreCatalogue(RunState& s);

}  // namespace cadence
