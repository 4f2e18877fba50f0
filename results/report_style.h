#pragma once
// The report's style sheet: one inline block of CSS for the light, the dark and the
// printed page, and the colour class of each command, which the chart's lines, the
// legend and the tables' key marks share.

#include <cstddef>
#include <string>

namespace cadence {

/// The class that gives command `number` (from 1) its colour: "s0" to "s11", taken again
/// from the thirteenth command on.
std::string colourClass(std::size_t number);

/// The whole style sheet, without the <style> element around it.
std::string reportStyle();

}  // namespace cadence
