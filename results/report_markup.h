#pragma once
// Outside text and numbers as the report's HTML and SVG show them: every label, command,
// path and message the page holds passes through here, so nothing in it can act as markup
// or vanish unseen.

#include <cstddef>
#include <string>
#include <string_view>

namespace cadence {

/// `value` as fixedText writes it (exactly `decimals` places, "." as the point, never
/// "-0"), or "–" for a value that is not finite.
std::string fixedDecimal(double value, int decimals);

/// Outside text as HTML/XML character data or attribute value: & < > " ' become entities;
/// control bytes (0x00-0x1F, 0x7F, and the C1 controls) and bytes that are not part of
/// well-formed UTF-8 are shown as \xHH, a backslash as \\.
std::string escapeMarkup(std::string_view text);

/// As escapeMarkup, but at most `maxColumns` characters wide as displayed (a \xHH counts
/// four): a longer text is cut and ends in "…". The cut never splits a character or an
/// escape.
std::string shortenedMarkup(std::string_view text, std::size_t maxColumns);

/// How many characters wide escapeMarkup's text of `text` is displayed.
std::size_t shownWidth(std::string_view text);

/// escapeMarkup of `text`, or "–" when it is empty.
std::string orDash(const std::string& text);

}  // namespace cadence
