#pragma once

namespace cadence {

class Run;

/// Turns the settings into a ready run: arms F10 and F9, applies defaults and limits,
/// asks the dialog again while the module type is empty or unknown, sets the run's
/// constants, checks the port, opens and heads the data file, draws the run screen, loads
/// the baud table and selects the catalogue.
void prepareRun(Run& run);

struct RunSettings;
struct RunState;

/// The defaults and limits of the settings (port, file name, baud steps, window).
void applySettingLimits(RunSettings& settings);

/// What every run sends with, set before the port is checked: the line options, the plain
/// data format and the fixture commands.
void setRunConstants(RunState& s);

/// The baud table and the module type's list in the catalogue, loaded once the data file is
/// open (a cancel before then writes a summary without rates).
void loadRunCatalogue(RunState& s);

}  // namespace cadence
