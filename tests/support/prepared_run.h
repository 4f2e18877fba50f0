#pragma once
// A run on the fake platform in the state that run preparation leaves it in, set up by
// preparation's own steps: the settings' defaults, the run's constants, the baud table and
// the module type's list in the catalogue.

#include <stdexcept>
#include <string>

#include "fakes/fake_platform.h"
#include "link/catalogue.h"
#include "link/fixture_exchange.h"
#include "link/port_text.h"
#include "run/prepare_run.h"

namespace cadence::testing {

inline void prepareLikeTheRun(Run& run, const std::string& moduleType, float baudIndex = 1) {
  RunState& s = run.state;
  s.settings.moduleType = moduleType;
  applySettingLimits(s.settings);
  setRunConstants(s);
  loadRunCatalogue(s);
  s.baudIndex = baudIndex;
  s.commandIndex = 1;
}

/// The first entry labelled `label` in the list of `moduleType`, as the catalogue gives it.
inline CatalogueEntry catalogueEntry(const std::string& moduleType, const std::string& label) {
  for (const CatalogueEntry& entry : moduleCatalogue(moduleType).entries)
    if (entry.label == label) return entry;
  throw std::logic_error("no " + label + " entry for module type " + moduleType);
}

/// Makes `entry` the run's current entry, as command preparation leaves it for the window.
inline void takeEntry(Run& run, const CatalogueEntry& entry) {
  run.state.entryLabel = entry.label;
  run.state.entryText = entry.text;
}

}  // namespace cadence::testing
