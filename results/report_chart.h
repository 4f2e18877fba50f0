#pragma once
// The chart of one pass as inline SVG: exchange rate against baud on log scales, one line
// per command, the line limit as a band over them, a legend below.

#include <string>

#include "results/report_model.h"

namespace cadence {

/// The <svg> element of `pass`'s chart.
std::string chartSvg(const ReportPass& pass);

}  // namespace cadence
