#pragma once
// The report of one run as one self-contained HTML page: per pass a chart of exchange rate
// against baud with the line limit over it, a table of how much of the line each command
// used, and the exchange times of every window; then the facts of the run and its adapter.
// Inline CSS and SVG only: no script, nothing fetched, so the file can be opened anywhere,
// mailed and printed. Every number is written locale-independently with a fixed number of
// decimals, so the same record always gives the same bytes.

#include <cstddef>
#include <string>
#include <string_view>

#include "state/window_record.h"

namespace cadence {

/// The whole report page of `record`.
std::string renderReport(const RunRecord& record);

/// `value` with exactly `decimals` places, "." as the point whatever the locale, no
/// exponent and no "-" in front of a zero ("-0.00" is written "0.00"); "–" for a value
/// that is not finite.
std::string fixedDecimal(double value, int decimals);

/// Outside text as HTML/XML character data or attribute value: & < > " ' become entities;
/// control bytes (0x00-0x1F, 0x7F) and bytes that are not part of well-formed UTF-8 are
/// shown as \xHH, a backslash as \\, so that nothing in the text can act as markup or
/// vanish unseen.
std::string escapeMarkup(std::string_view text);

/// As escapeMarkup, but at most `maxColumns` characters wide as displayed (a \xHH counts
/// four): a longer text is cut and ends in "…". The cut never splits a character or an
/// escape.
std::string shortenedMarkup(std::string_view text, std::size_t maxColumns);

/// The colour step of a utilisation (rate / line limit) as the report shows it, taken on
/// the percentage rounded to the one decimal shown: 0 below 50 %, 1 from 50 %, 2 from 80 %,
/// 3 from 95 %.
int utilisationStep(double utilisation);

}  // namespace cadence
