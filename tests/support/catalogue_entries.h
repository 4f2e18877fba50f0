// The built-in catalogue as the end-to-end tests expect a run to use it: the baud table and
// each module type's entries, read through the catalogue's own reader so that no test
// restates them.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "link/catalogue.h"
#include "state/run_state.h"

namespace cadence::testing {

/// One row of the baud table.
struct BaudStep {
  unsigned baud = 0;
  std::string code;
};

/// The baud table, fastest first (the first row is the first baud step).
inline std::vector<BaudStep> baudTable() {
  RunState s;
  restoreCatalogue(s);
  std::vector<BaudStep> table;
  while (s.cataloguePosition.line == 0) {
    BaudStep step;
    step.baud = static_cast<unsigned>(std::stoul(readCatalogueItem(s)));
    step.code = readCatalogueItem(s);
    table.push_back(step);
  }
  return table;
}

struct CatalogueEntry {
  std::string label;
  std::string text;
  std::string format;  ///< the format item of a "DATA" entry; empty for the others
};

struct ModuleCatalogue {
  std::string moduleType;
  std::string typeCode;
  std::vector<CatalogueEntry> entries;
};

inline ModuleCatalogue catalogueOf(std::string_view moduleType) {
  RunState s;
  s.settings.moduleType = std::string(moduleType);
  if (!selectCatalogue(s)) throw std::invalid_argument("no module type " + s.settings.moduleType);
  ModuleCatalogue module{s.settings.moduleType, s.typeCode, {}};
  for (int i = 0; i < static_cast<int>(s.commandCount); ++i) {
    CatalogueEntry entry;
    entry.label = readCatalogueItem(s);
    entry.text = readCatalogueItem(s);
    if (entry.label == "DATA") entry.format = readCatalogueItem(s);
    module.entries.push_back(entry);
  }
  return module;
}

/// The configuration command, without checksum, that sets a module of `moduleType` to the
/// rate of the baud table's row `row` (from 0) and to the data format `formatCode`: "%", the
/// address 00 kept as 00, the type code, the baud code and the format code.
inline std::string configurationCommand(std::string_view moduleType, std::size_t row,
                                        const std::string& formatCode) {
  return "%0000" + catalogueOf(moduleType).typeCode + baudTable().at(row).code + formatCode;
}

}  // namespace cadence::testing
