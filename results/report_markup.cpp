/*
 * Turns outside text into markup that a page shows literally. A single walk over the text splits
 * it into pieces, with the markup and the display width of each, and escaping, shortening and
 * measuring all work from that same list, so a measured width agrees with the text later written.
 * Numbers take a shorter path through fixedText, whose empty result becomes a dash.
 */
#include "results/report_markup.h"

#include <algorithm>
#include <vector>

#include "results/results_text.h"

namespace cadence {

std::string fixedDecimal(double value, int decimals) {
  const std::string text = fixedText(value, decimals);
  return text.empty() ? "\u2013" : text;
}

namespace {

// One character of outside text as it is shown: its markup and how many columns it takes.
struct Shown {
  std::string markup;
  std::size_t columns;
};

std::vector<Shown> shownCharacters(std::string_view text) {
  std::vector<Shown> shown;
  shown.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    const std::size_t length = utf8SequenceLength(text, at);
    // C1 controls (U+0080-U+009F) are as invisible as the C0 ones: show their bytes.
    const bool c1Control =
        length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0;
    // Length 0 means no valid sequence starts here: that one byte is shown as an escape and the
    // loop still moves on by one. A C1 control such as C2 85 becomes two escapes, eight columns in
    // all.
    if (length == 0 || c1Control) {
      for (std::size_t i = 0; i < std::max<std::size_t>(length, 1); ++i)
        shown.push_back({hexEscape(static_cast<unsigned char>(text[at + i])), 4});
      at += std::max<std::size_t>(length, 1);
      continue;
    }
    if (length > 1) {
      shown.push_back({std::string(text.substr(at, length)), 1});
      at += length;
      continue;
    }
    switch (byte) {
      case '&': shown.push_back({"&amp;", 1}); break;
      case '<': shown.push_back({"&lt;", 1}); break;
      case '>': shown.push_back({"&gt;", 1}); break;
      case '"': shown.push_back({"&quot;", 1}); break;
      case '\'': shown.push_back({"&#39;", 1}); break;
      // Doubled so that a text which really contains \x41 cannot be mistaken for an escaped byte.
      case '\\': shown.push_back({"\\\\", 2}); break;
      default:
        if (byte < 0x20 || byte == 0x7F)
          shown.push_back({hexEscape(byte), 4});
        else
          shown.push_back({std::string(1, static_cast<char>(byte)), 1});
    }
    ++at;
  }
  return shown;
}

}  // namespace

std::string escapeMarkup(std::string_view text) {
  std::string markup;
  markup.reserve(text.size());
  for (const Shown& c : shownCharacters(text)) markup += c.markup;
  return markup;
}

std::string shortenedMarkup(std::string_view text, std::size_t maxColumns) {
  const std::vector<Shown> shown = shownCharacters(text);
  std::size_t total = 0;
  for (const Shown& c : shown) total += c.columns;
  std::string markup;
  if (total <= maxColumns) {
    for (const Shown& c : shown) markup += c.markup;
    return markup;
  }
  std::size_t used = 0;
  for (const Shown& c : shown) {
    // With maxColumns 5, "abcdefg" keeps "abcd": the e would need 4 + 1 + 1 = 6 columns.
    if (used + c.columns + 1 > maxColumns) break;  // leave a column for the ellipsis
    markup += c.markup;
    used += c.columns;
  }
  return markup + "\u2026";
}

std::size_t shownWidth(std::string_view text) {
  std::size_t columns = 0;
  for (const Shown& c : shownCharacters(text)) columns += c.columns;
  return columns;
}

std::string orDash(const std::string& text) { return text.empty() ? "\u2013" : escapeMarkup(text); }

}  // namespace cadence
