#pragma once

namespace cadence {

class Run;

/// Turns the settings into a ready run: arms F10 and F9, applies defaults and limits,
/// asks the dialog again while the module type is empty or unknown, opens and heads the
/// data file, draws the run screen, loads the baud table and selects the catalogue.
void prepareRun(Run& run);

/// The defaults and limits of the settings (port, file name, baud steps, window).
struct RunSettings;
void applySettingLimits(RunSettings& settings);

}  // namespace cadence
