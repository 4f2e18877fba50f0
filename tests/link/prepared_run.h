#pragma once
// A run on the fake platform in the state that run preparation leaves it in: the port
// and line options set, the fixture commands, the baud table loaded from the catalogue
// and the module type's catalogue selected.

#include <string>

#include "fakes/fake_platform.h"
#include "link/catalogue.h"

namespace cadence::testing {

inline void prepareLikeTheRun(Run& run, const std::string& moduleType, float baudIndex = 1) {
  RunState& s = run.state;
  s.settings.moduleType = moduleType;
  s.settings.portName = "2:";
  s.settings.windowSeconds = 2;
  s.settings.baudSteps = 7;
  s.comOptions = ",n,8,1,rs,ds,cs,cd";
  s.formatCode = "00";
  s.fixtureCommand1 = "#01A100";
  s.fixtureCommand2 = "#01A101";
  s.fixtureCommand3 = "#01A000";
  s.fixtureCommand4 = "#01A001";
  restoreCatalogue(s);
  for (std::size_t row = 1; row <= 7; ++row) {
    s.BaudTable[row].rateText = readCatalogueItem(s);
    s.BaudTable[row].baudCode = readCatalogueItem(s);
  }
  selectCatalogue(s);
  s.baudIndex = baudIndex;
  s.commandIndex = 1;
}

}  // namespace cadence::testing
