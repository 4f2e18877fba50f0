/*
 * Turns one run record into a single HTML page with a chart and two tables for each pass.
 * renderReport() groups the windows into passes, hands each pass to Chart, utilisationTable() and
 * windowTable(), and ends with the facts of run and adapter. Passes, commands and charts point
 * into the record instead of copying it, so the record must outlive the rendering. Text from the
 * record is split into displayable units by shownCharacters() before it enters the markup. Chart
 * lines, legend and table keys share their colours through class names that colourStyle() defines.
 */
#include "measure/html_report.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "measure/window_figures.h"

namespace cadence {

// ---------------------------------------------------------------------------------------
// Text and numbers

std::string fixedDecimal(double value, int decimals) {
  // NaN and the infinities become an en dash, so a missing figure reads as a gap in a table and
  // not as "nan" or "inf".
  if (!std::isfinite(value)) return "\u2013";
  // The clamp is what makes the buffer large enough: 309 integer digits, a point, 20 decimals and
  // a sign come to 331 characters.
  decimals = std::clamp(decimals, 0, 20);
  char digits[400];  // the largest double in fixed form, 20 decimals and a sign
  // to_chars ignores the locale, so the decimal separator stays a point. The SVG coordinates made
  // by px() depend on that.
  const auto [end, error] =
      std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals);
  if (error != std::errc()) return "\u2013";
  std::string text(digits, end);
  // A small negative value can round to "-0.0"; it holds nothing but the characters "-0.", so its
  // sign is dropped. "-0.5" contains a 5 and keeps its sign.
  if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return text;
}

namespace {

// One character of outside text as it is shown: its markup and how many columns it takes.
struct Shown {
  std::string markup;
  // Counts what the reader sees, not the bytes of the markup: an ampersand is one column although
  // its entity has five characters, and an escaped byte such as \x1B is four.
  std::size_t columns;
};

// The length of the well-formed UTF-8 sequence at `at`, or 0 where the bytes there are
// none (a stray continuation byte, an overlong form, a surrogate, past U+10FFFF, cut off).
std::size_t utf8Length(std::string_view text, std::size_t at) {
  // char may be signed, so bytes above 0x7F are converted before they are compared. The caller
  // must pass a position inside the text, since the lead byte is read without a check.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  // C0 and C1 are left out because they could only begin overlong forms of ASCII characters.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // After E0 a second byte below A0 would be an overlong form; after ED one above 9F would
    // encode a surrogate.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    // After F0 a second byte below 90 would be overlong; after F4 one above 8F would pass
    // U+10FFFF.
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // This test has to come before the continuation bytes are read, or a sequence cut off at the end
  // of the text would be read past its end.
  if (at + length > text.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  return length;
}

// Both halves of the byte are written even when the first is zero, so the result is four
// characters long: 0x07 gives \x07. The widths in shownCharacters() count on that.
std::string hexEscape(unsigned char byte) {
  static const char kHex[] = "0123456789ABCDEF";
  return std::string("\\x") + kHex[byte >> 4] + kHex[byte & 0xF];
}

// Splits text into units that are shown whole, each with its markup and width. Cutting between
// units therefore cannot split an entity, an escape or a UTF-8 sequence. Full and shortened text
// are both made from these units, so they agree on how a character looks. A multi-byte character
// counts as one column, whatever width the font gives it.
std::vector<Shown> shownCharacters(std::string_view text) {
  std::vector<Shown> shown;
  shown.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    const std::size_t length = utf8Length(text, at);
    // C1 controls (U+0080-U+009F) are as invisible as the C0 ones: show their bytes.
    const bool c1Control =
        length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0;
    // A malformed byte is escaped alone and decoding resumes at the very next byte, so one bad
    // byte does not swallow the valid text after it. A C1 control has both its bytes escaped: C2
    // 85 becomes \xC2\x85, two units of four columns.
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
      // Doubling the backslash keeps the escapes unambiguous: a text that really holds the
      // characters \x41 is shown as \\x41, while a single backslash before an x marks an escaped
      // byte.
      case '\\': shown.push_back({"\\\\", 2}); break;
      default:
        // Tabs and line ends are escaped here too; as plain white space the browser would collapse
        // them and the reader would not see them. A tab shows as \x09.
        if (byte < 0x20 || byte == 0x7F)
          shown.push_back({hexEscape(byte), 4});
        else
          shown.push_back({std::string(1, static_cast<char>(byte)), 1});
    }
    ++at;
  }
  return shown;
}

// Measures with the same units as shortenedMarkup(), so a text whose width is within a limit comes
// back uncut for that limit.
std::size_t shownWidth(std::string_view text) {
  std::size_t columns = 0;
  for (const Shown& c : shownCharacters(text)) columns += c.columns;
  return columns;
}

}  // namespace

// Both kinds of quote are escaped as well, so the result fits inside an attribute value as well as
// in element text. It must be applied once: a second pass would escape the ampersands of the
// first.
std::string escapeMarkup(std::string_view text) {
  std::string markup;
  markup.reserve(text.size());
  for (const Shown& c : shownCharacters(text)) markup += c.markup;
  return markup;
}

// Cuts "abcdef" at 4 columns to "abc" and an ellipsis: after two characters, c needs 2 + 1 + 1 = 4
// columns and fits, but d would need 5. A limit of 0 still gives the ellipsis for text that is not
// empty.
std::string shortenedMarkup(std::string_view text, std::size_t maxColumns) {
  const std::vector<Shown> shown = shownCharacters(text);
  std::size_t total = 0;
  for (const Shown& c : shown) total += c.columns;
  std::string markup;
  // The whole width is tested first, so a text that fits exactly keeps its last character and
  // gives up no column to an ellipsis.
  if (total <= maxColumns) {
    for (const Shown& c : shown) markup += c.markup;
    return markup;
  }
  std::size_t used = 0;
  for (const Shown& c : shown) {
    // The loop stops at the first unit that does not fit instead of looking for a narrower one
    // later, so the result is a true beginning of the text.
    if (used + c.columns + 1 > maxColumns) break;  // leave a column for the ellipsis
    markup += c.markup;
    used += c.columns;
  }
  return markup + "\u2026";
}

namespace {

// The utilisation in tenths of a percent, rounded: the one value the cell text and its
// colour step both come from, so a cell never reads 95.0 % in the colour of 80-95 %.
double utilisationTenths(double utilisation) { return std::round(utilisation * 1000.0); }

// Rounds to tenths first and only then formats: 0.8266 becomes 827 tenths and reads 82.7 with a
// thin space before the percent sign.
std::string percentText(double utilisation) {
  if (!std::isfinite(utilisation)) return "\u2013";
  return fixedDecimal(utilisationTenths(utilisation) / 10.0, 1) + "\u2009%";
}

}  // namespace

int utilisationStep(double utilisation) {
  // A step is returned even without a figure; utilisationTable() tests for that case itself and
  // uses a class without a colour step.
  if (!std::isfinite(utilisation)) return 0;
  const double tenths = utilisationTenths(utilisation);
  // 0.94996 is 949.96 tenths, rounds to 950 and takes the top step, just as its text reads 95.0.
  if (tenths >= 950) return 3;
  if (tenths >= 800) return 2;
  if (tenths >= 500) return 1;
  return 0;
}

namespace {

// ---------------------------------------------------------------------------------------
// The run as the report sees it: per pass its commands, each with its window per baud.

struct Command {
  std::size_t number = 0;  // its place in each baud step of the pass, from 1
  std::string label;
  // Holds one window per baud, pointing into the run record. A later window with the same baud and
  // place replaces the earlier one here.
  std::map<unsigned, const WindowRecord*> byBaud;
};

struct Pass {
  bool checksum = false;
  // Unlike the maps of the commands, this list also keeps windows that a later one replaced, so
  // the window table can show them.
  std::vector<const WindowRecord*> windows;  // in the order they ran
  std::vector<Command> commands;
  std::vector<unsigned> bauds;  // ascending
};

// A baud step measures the commands in catalogue order, so the n-th window since the baud
// last changed is command n. Labels alone would not do: two entries may share one.
std::vector<Pass> passesOf(const RunRecord& record) {
  std::vector<Pass> passes;
  // The record is scanned once for each kind of pass, which puts the plain pass first in the
  // report however the windows are ordered in the record.
  for (const bool checksum : {false, true}) {
    Pass pass;
    pass.checksum = checksum;
    std::size_t position = 0;
    unsigned stepBaud = 0;
    for (const WindowRecord& w : record.windows) {
      if (w.checksumPass != checksum) continue;
      // Windows A and B at 300 baud followed by A and B at 600 get positions 0, 1, 0, 1, which
      // makes two commands with two bauds each.
      if (pass.windows.empty() || w.baud != stepBaud) {
        position = 0;
        stepBaud = w.baud;
      }
      // The position grows by one only after a command exists at it, so it is at most the size of
      // the list and a test for equality is enough. The reference below is taken after the append
      // because growing the vector could move its elements.
      if (position == pass.commands.size()) pass.commands.push_back({position + 1, {}, {}});
      Command& command = pass.commands[position++];
      // The first label that is not empty names the command for the whole pass; the window table
      // still prints the label of each window.
      if (command.label.empty()) command.label = w.label;
      // The loop variable is a reference to the record's own element, so this address stays valid
      // after the loop and after the pass is moved.
      command.byBaud[w.baud] = &w;
      pass.windows.push_back(&w);
    }
    // A pass without windows is dropped, so the code that draws a pass can rely on at least one
    // window and one command.
    if (pass.windows.empty()) continue;
    // The set both sorts the bauds and removes repeats; the table columns follow this order.
    std::set<unsigned> bauds;
    for (const WindowRecord* w : pass.windows) bauds.insert(w->baud);
    pass.bauds.assign(bauds.begin(), bauds.end());
    passes.push_back(std::move(pass));
  }
  return passes;
}

const char* passName(bool checksum) { return checksum ? "Checksum pass" : "Plain pass"; }
// Forms part of the element ids, so the two values must differ: both passes stand on one page, and
// the title of a chart is found by its id.
const char* passId(bool checksum) { return checksum ? "checksum" : "plain"; }

// The result is plain text, not markup. Callers escape or shorten it, and the placeholder gives an
// unlabelled command something to be recognised by.
std::string commandLabel(const Command& command) {
  return command.label.empty() ? std::string("(no label)") : command.label;
}

// The colour of a command: twelve that read on a light and on a dark ground (the
// catalogue has at most twelve entries a pass; more take the colours again).
constexpr std::size_t kColours = 12;
// Position i in this array and in the dark one belongs to the same command; colourStyle() writes
// both under one class name, so the arrays must keep the same length and order.
constexpr const char* kLightColours[kColours] = {"#1f5fd1", "#c62828", "#1b8a3a", "#8e3fc9",
                                                 "#d35400", "#00838f", "#b0306a", "#5c7a0f",
                                                 "#4b4fd6", "#8d6200", "#00796b", "#4a5563"};
constexpr const char* kDarkColours[kColours] = {"#6ea8ff", "#ff7b72", "#56d364", "#d2a8ff",
                                                "#ffa657", "#39c5cf", "#ff85b8", "#b5d65a",
                                                "#a5a8ff", "#e3b341", "#4fd1b5", "#c9d1d9"};

// Command numbers begin at 1: command 1 gets "s0", command 12 gets "s11" and command 13 gets "s0"
// again. A number of 0 would wrap round.
std::string colourClass(const Command& command) {
  return "s" + std::to_string((command.number - 1) % kColours);
}

// ---------------------------------------------------------------------------------------
// The chart

// Text in the chart is set in a monospace face at 12 px, so a label's width is known from
// its length: 0.6 em a character in the common monospace faces, taken as 7.5 px for room.
constexpr double kCharWidth = 7.5;
// These sizes are units of the viewBox. The style sheet scales the drawing to the page, so text
// and lines keep their proportions.
constexpr double kSvgWidth = 960;
constexpr double kFrameTop = 12;
constexpr double kFrameHeight = 340;
constexpr double kFrameRight = kSvgWidth - 16;
constexpr double kInset = 10;  // data stays this far inside the frame, markers included
constexpr double kLegendRow = 22;
constexpr std::size_t kLegendMaxColumns = 28;
constexpr double kTickGap = 10;  // least room between two tick labels side by side

// One decimal is enough for a position and keeps the markup short. A coordinate that is not finite
// would come out as a dash, so callers filter such values first.
std::string px(double value) { return fixedDecimal(value, 1); }

// Maps a value to a pixel by its logarithm. With ends at 100 and 10000 and pixels 0 to 200, the
// value 1000 lies halfway at pixel 100. The first pixel may be the larger one: the rate axis uses
// that because SVG's y grows downwards.
struct LogScale {
  double lo = 0, hi = 1;    // natural logarithms of the values at the ends
  double from = 0, to = 1;  // pixels of those ends
  double at(double value) const {
    // The value must be above zero and the two ends must differ. rateRange() keeps at least one
    // decade between them, and baudAxis() spans at least 300 to 19200.
    const double t = (std::log(value) - lo) / (hi - lo);
    // Clamping places a value beyond the axis on its end instead of outside the frame.
    return from + std::clamp(t, 0.0, 1.0) * (to - from);
  }
};

// The decade tick text of 10^exponent without an exponent: "0.01", "1", "1000".
std::string decadeText(int exponent) {
  if (exponent >= 0) return "1" + std::string(static_cast<std::size_t>(exponent), '0');
  // For exponent -2 this joins "0.", one zero and "1" into "0.01"; for -1 there is no zero between
  // and the text is "0.1".
  return "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + "1";
}

struct Tick {
  double value;
  std::string text;  // empty: a grid line without a label
  bool major;
};

// Draws one pass through svg(), whose steps depend on each other through the members: the ranges
// and the frame are settled first, then the parts are drawn, and the legend fixes the height. The
// band ranges build up in a member, so one object serves one drawing. The pass is held by
// reference and must outlive the chart.
class Chart {
 public:
  explicit Chart(const Pass& pass) : pass_(pass) {}

  std::string svg() {
    // The order matters here: rateTicks() needs the decades found by this call, and the width of
    // the tick texts then decides where the frame begins.
    rateRange();
    const std::vector<Tick> yTicks = rateTicks();
    std::size_t tickColumns = 1;
    for (const Tick& t : yTicks) tickColumns = std::max(tickColumns, t.text.size());
    // Four characters such as "1000" put the frame at 30 + 30 + 8 = 68. The first 30 leave room
    // for the rotated axis title, the last 8 for the gap between label and frame.
    frameLeft_ = 30 + static_cast<double>(tickColumns) * kCharWidth + 8;
    frameBottom_ = kFrameTop + kFrameHeight;
    // The low end of the rate scale sits at the larger y, so higher rates are drawn further up.
    y_.from = frameBottom_ - kInset;
    y_.to = kFrameTop + kInset;
    x_.from = frameLeft_ + kInset + 12;  // room for half a baud label at either end
    x_.to = kFrameRight - kInset - 12;
    bandRange();

    std::string body;
    body += "<rect class=\"frame\" x=\"" + px(frameLeft_) + "\" y=\"" + px(kFrameTop) +
            "\" width=\"" + px(kFrameRight - frameLeft_) + "\" height=\"" + px(kFrameHeight) +
            "\"/>\n";
    body += rateAxis(yTicks);
    // baudAxis() also sets the ends of the x scale, so it has to run before the band and the
    // series, which place their points with it. SVG paints in document order, so the series end up
    // on top of band and grid.
    body += baudAxis();
    body += limitBand();
    for (const Command& command : pass_.commands) body += series(command);
    // The legend is built before the opening tag is written because it computes the height that
    // the tag needs; its markup is added at the end.
    const std::string legendMarkup = legend();

    const std::string title =
        std::string("Exchange rate against baud, ") + passName(pass_.checksum);
    std::string svg = "<svg class=\"chart\" id=\"chart-" + std::string(passId(pass_.checksum)) +
                      "\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + px(kSvgWidth) +
                      " " + px(height_) + "\" width=\"" + px(kSvgWidth) + "\" height=\"" +
                      px(height_) + "\" role=\"img\" aria-labelledby=\"chart-" +
                      passId(pass_.checksum) + "-title\">\n";
    svg += "<title id=\"chart-" + std::string(passId(pass_.checksum)) + "-title\">" +
           escapeMarkup(title) + "</title>\n";
    return svg + body + legendMarkup + "</svg>\n";
  }

 private:
  // The rate axis runs over whole decades holding every rate and line limit.
  void rateRange() {
    double low = 0, high = 0;
    // Limits count as well as rates, so the band fits on the axis even where the modules stay far
    // below it. Zero and negative values are skipped because a logarithmic axis has no place for
    // them.
    for (const WindowRecord* w : pass_.windows)
      for (const double v : {static_cast<double>(w->rate), w->lineLimit})
        if (v > 0 && std::isfinite(v)) {
          // Zero means that nothing has been found yet, which works because only positive values
          // get this far.
          low = low == 0 ? v : std::min(low, v);
          high = std::max(high, v);
        }
    // Without a usable value the axis still needs a range; 10 gives the decade from 10 to 100.
    if (high == 0) low = high = 10;
    // A lowest value of 3.2 and a highest of 87 give the decades 0 and 2, an axis from 1 to 100.
    lowDecade_ = std::clamp(static_cast<int>(std::floor(std::log10(low))), -3, 8);
    // The added one puts the top above the highest value: exactly 100 gives an axis up to 1000.
    // The lower bound of the clamp keeps the axis at least one decade long, so LogScale does not
    // divide by zero.
    highDecade_ = std::clamp(static_cast<int>(std::floor(std::log10(high))) + 1, lowDecade_ + 1, 9);
    // The decades are turned into natural logarithms, the unit LogScale works in.
    y_.lo = lowDecade_ * std::log(10.0);
    y_.hi = highDecade_ * std::log(10.0);
  }

  std::vector<Tick> rateTicks() const {
    // The plot is 320 units high. Five decades get 64 each, and the gap from 1 to 2 is then about
    // 19, enough for labels at 2 and 5; six decades leave about 16, and only the decades are
    // labelled.
    const double decadePixels = (kFrameHeight - 2 * kInset) / (highDecade_ - lowDecade_);
    // Labels at 2 and 5 only where a decade is tall enough to keep them apart.
    const bool labelHalves = decadePixels * std::log10(2.0) >= 18;
    std::vector<Tick> ticks;
    for (int e = lowDecade_; e <= highDecade_; ++e) {
      ticks.push_back({std::pow(10.0, e), decadeText(e), true});
      // The last decade is the top edge of the axis, so its multiples would lie beyond it.
      if (e == highDecade_) break;
      for (int m = 2; m <= 9; ++m) {
        const bool labelled = labelHalves && (m == 2 || m == 5);
        // The decimals follow the exponent: 5 in decade -2 is written with two as "0.05", and 5 in
        // decade 1 with none as "50".
        ticks.push_back({m * std::pow(10.0, e),
                         labelled ? fixedDecimal(m * std::pow(10.0, e), std::max(0, -e)) : "",
                         false});
      }
    }
    return ticks;
  }

  std::string rateAxis(const std::vector<Tick>& ticks) const {
    std::string out = "<g class=\"axis rate-axis\">\n";
    for (const Tick& t : ticks) {
      const std::string y = px(y_.at(t.value));
      out += std::string("<line class=\"") + (t.major ? "grid" : "grid minor") + "\" x1=\"" +
             px(frameLeft_) + "\" y1=\"" + y + "\" x2=\"" + px(kFrameRight) + "\" y2=\"" + y +
             "\"/>\n";
      // The tick text goes in unescaped because rateTicks() makes it from digits and a point
      // alone.
      if (!t.text.empty())
        out += "<text class=\"tick\" x=\"" + px(frameLeft_ - 6) + "\" y=\"" + y +
               "\" dy=\"0.35em\" text-anchor=\"end\">" + t.text + "</text>\n";
    }
    const std::string middle = px(kFrameTop + kFrameHeight / 2);
    // The title is turned about its own anchor at x 18, so it stays centred on the frame while it
    // reads upwards.
    out += "<text class=\"axis-title\" x=\"18\" y=\"" + middle +
           "\" text-anchor=\"middle\" transform=\"rotate(-90 18 " + middle +
           ")\">exchanges per second (log scale)</text>\n";
    return out + "</g>\n";
  }

  // The baud axis: the doubling steps from 300 up and every baud measured; a label is left
  // out where it would touch its neighbour.
  std::string baudAxis() {
    // Starting from 300 and 19200 gives passes with different bauds the same axis, so their charts
    // can be compared. A measured baud outside this range widens it.
    unsigned low = 300, high = 19200;
    for (const unsigned b : pass_.bauds)
      if (b > 0) {
        low = std::min(low, b);
        high = std::max(high, b);
      }
    x_.lo = std::log(static_cast<double>(low));
    x_.hi = std::log(static_cast<double>(high));
    // The set merges measured bauds with the doubling steps, so a baud found in both gives one
    // grid line. Zero is removed because it has no logarithm.
    std::set<unsigned> ticks(pass_.bauds.begin(), pass_.bauds.end());
    ticks.erase(0);
    for (unsigned long b = 300; b <= high; b *= 2)
      if (b >= low) ticks.insert(static_cast<unsigned>(b));

    std::string out = "<g class=\"axis baud-axis\">\n";
    // The start value lies so far to the left that the first label is not held back by the gap
    // test.
    double lastRight = -1e9;
    for (const unsigned b : ticks) {
      const double x = x_.at(b);
      out += "<line class=\"grid\" x1=\"" + px(x) + "\" y1=\"" + px(kFrameTop) + "\" x2=\"" +
             px(x) + "\" y2=\"" + px(frameBottom_) + "\"/>\n";
      const std::string text = std::to_string(b);
      const double half = static_cast<double>(text.size()) * kCharWidth / 2;
      // The grid line is already written, so only the text is left out. "19200" is 37.5 wide and
      // reaches 18.75 to either side. Because the set is ascending, comparing with the last label
      // drawn is enough.
      if (x - half < lastRight + kTickGap || x + half > kSvgWidth) continue;
      lastRight = x + half;
      out += "<text class=\"tick\" x=\"" + px(x) + "\" y=\"" + px(frameBottom_ + 18) +
             "\" text-anchor=\"middle\">" + text + "</text>\n";
    }
    out += "<text class=\"axis-title\" x=\"" + px((frameLeft_ + kFrameRight) / 2) + "\" y=\"" +
           px(frameBottom_ + 40) + "\" text-anchor=\"middle\">baud (log scale)</text>\n";
    return out + "</g>\n";
  }

  // The line limit depends on the lengths of command and reply, so each command has its
  // own; the chart draws the range they span at each baud, from the shortest exchange's
  // limit down to the longest's, as a band between two dashed edges.
  void bandRange() {
    for (const WindowRecord* w : pass_.windows) {
      // The negated comparison also turns away NaN, which a plain test for zero or less would let
      // through.
      if (!(w->lineLimit > 0) || !std::isfinite(w->lineLimit) || w->baud == 0) continue;
      // The first window of a baud sets both ends of its range at once, and later ones only widen
      // it. A baud with one distinct limit therefore has equal ends.
      auto [at, fresh] = band_.try_emplace(w->baud, w->lineLimit, w->lineLimit);
      if (!fresh) {
        at->second.first = std::min(at->second.first, w->lineLimit);
        at->second.second = std::max(at->second.second, w->lineLimit);
      }
    }
  }

  std::string limitBand() const {
    if (band_.empty()) return "";
    // The upper edge is collected from left to right and the lower from right to left. Joined,
    // they run once round the band, where two lists in the same direction would make the polygon
    // cross itself.
    std::string upper, lower, polygon;
    bool spread = false;
    for (const auto& [baud, range] : band_) {
      if (!upper.empty()) upper += ' ';
      upper += px(x_.at(baud)) + "," + px(y_.at(range.second));
      // One baud with differing limits is enough to draw the area. If all the ranges are single
      // values, both edges coincide and one dashed line is drawn.
      spread = spread || range.first != range.second;
    }
    for (auto it = band_.rbegin(); it != band_.rend(); ++it) {
      if (!lower.empty()) lower += ' ';
      lower += px(x_.at(it->first)) + "," + px(y_.at(it->second.first));
    }
    std::string out = "<g class=\"limit\">\n";
    if (spread) out += "<polygon class=\"limit-band\" points=\"" + upper + " " + lower + "\"/>\n";
    out += "<polyline class=\"limit-edge\" points=\"" + upper + "\"/>\n";
    if (spread) out += "<polyline class=\"limit-edge\" points=\"" + lower + "\"/>\n";
    return out + "</g>\n";
  }

  std::string series(const Command& command) const {
    std::string points, dots;
    // The map is ordered by baud, so the points come out from left to right in whatever order the
    // steps ran.
    for (const auto& [baud, w] : command.byBaud) {
      // A window without a positive rate gives no point, and the line then joins its neighbours
      // directly.
      if (!(w->rate > 0) || !std::isfinite(w->rate) || baud == 0) continue;
      const std::string x = px(x_.at(baud)), y = px(y_.at(w->rate));
      if (!points.empty()) points += ' ';
      points += x + "," + y;
      dots += "<circle class=\"dot\" cx=\"" + x + "\" cy=\"" + y + "\" r=\"3\"/>";
    }
    if (points.empty()) return "";  // nothing measured above zero: no line to draw
    // The class sets the text colour of the group, and line and dots take it through currentColor
    // in the style sheet.
    return "<g class=\"command " + colourClass(command) + "\" data-command=\"" +
           std::to_string(command.number) + "\">\n<polyline class=\"series\" points=\"" + points +
           "\"/>\n" + dots + "\n</g>\n";
  }

  // The legend below the chart, in rows of equal columns wide enough for the longest
  // label (cut to kLegendMaxColumns with an ellipsis), so no two entries can touch.
  std::string legend() {
    // The text is kept unescaped here, because its width has to be measured and it may be cut
    // before it becomes markup.
    struct Entry {
      std::string text;
      std::string colour;  // empty: the line limit
    };
    std::vector<Entry> entries;
    for (const Command& command : pass_.commands)
      entries.push_back(
          {std::to_string(command.number) + " " + commandLabel(command), colourClass(command)});
    if (!band_.empty()) entries.push_back({"line limit (range)", ""});

    const double room = kFrameRight - frameLeft_;
    std::size_t columns = 1;
    for (const Entry& e : entries) columns = std::max(columns, shownWidth(e.text));
    // The 48 are the 30 before the text and the 18 after it, so an entry of this many columns
    // still fits the row. With the frame at 68 the room is 876 and 110 columns fit.
    const auto fitting = static_cast<std::size_t>((room - 48) / kCharWidth);
    columns = std::min({columns, kLegendMaxColumns, fitting});
    // At the full 28 columns an entry is 30 + 210 + 18 = 258 wide, and a room of 876 holds three
    // of them in a row.
    const double entryWidth = 30 + static_cast<double>(columns) * kCharWidth + 18;
    const auto perRow = std::max<std::size_t>(1, static_cast<std::size_t>(room / entryWidth));
    const double top = frameBottom_ + 66;

    std::string out = "<g class=\"legend\">\n";
    for (std::size_t i = 0; i < entries.size(); ++i) {
      // Entries fill a row before the next begins: with three in a row, entry index 4 stands in
      // the second column of the second row.
      const double x = frameLeft_ + static_cast<double>(i % perRow) * entryWidth;
      const double y = top + static_cast<double>(i / perRow) * kLegendRow;
      const Entry& e = entries[i];
      const std::string shown = shortenedMarkup(e.text, columns);
      out += e.colour.empty() ? "<g class=\"entry limit-key\">"
                              : "<g class=\"entry " + e.colour + "\">";
      // The two differ when the text was cut; a tooltip then gives the full label.
      if (shown != escapeMarkup(e.text)) out += "<title>" + escapeMarkup(e.text) + "</title>";
      if (e.colour.empty()) {
        out += "<rect class=\"limit-band\" x=\"" + px(x) + "\" y=\"" + px(y - 6) +
               "\" width=\"22\" height=\"12\"/>";
        out += "<line class=\"limit-edge\" x1=\"" + px(x) + "\" y1=\"" + px(y - 6) + "\" x2=\"" +
               px(x + 22) + "\" y2=\"" + px(y - 6) + "\"/>";
      } else {
        out += "<line class=\"series\" x1=\"" + px(x) + "\" y1=\"" + px(y) + "\" x2=\"" +
               px(x + 22) + "\" y2=\"" + px(y) + "\"/>";
        out += "<circle class=\"dot\" cx=\"" + px(x + 11) + "\" cy=\"" + px(y) + "\" r=\"3\"/>";
      }
      out += "<text class=\"label\" x=\"" + px(x + 30) + "\" y=\"" + px(y) + "\" dy=\"0.35em\">" +
             shown + "</text></g>\n";
    }
    // Rounds up, so a part-filled row counts: 13 entries at three in a row need (13 + 2) / 3 = 5
    // rows.
    const std::size_t rows = (entries.size() + perRow - 1) / perRow;
    // The lower bound of 1 keeps the unsigned subtraction from wrapping round if there are no
    // entries. The 18 leave room below the last row.
    height_ = top + static_cast<double>(std::max<std::size_t>(rows, 1) - 1) * kLegendRow + 18;
    return out + "</g>\n";
  }

  const Pass& pass_;
  int lowDecade_ = 0, highDecade_ = 1;
  double frameLeft_ = 0, frameBottom_ = 0, height_ = 0;
  LogScale x_, y_;
  std::map<unsigned, std::pair<double, double>> band_;  // baud -> lowest, highest limit
};

// ---------------------------------------------------------------------------------------
// The tables

// Beside a rate or a share that is no real figure of the module.
constexpr const char* kMarkSign = "\u2009*";

// The content must be markup already, since nothing is escaped here. A null class leaves the
// attribute out.
std::string cell(const std::string& markup, const char* cls = nullptr) {
  return cls ? "<td class=\"" + std::string(cls) + "\">" + markup + "</td>"
             : "<td>" + markup + "</td>";
}

std::string numberCell(double value, int decimals) {
  return cell(fixedDecimal(value, decimals), "num");
}

// The span is empty; the style sheet fills it with the current text colour, which the class sets
// to that of the command's chart line.
std::string keyMark(const Command& command) {
  return "<span class=\"key " + colourClass(command) + "\"></span>";
}

std::string utilisationTable(const Pass& pass) {
  std::string out = "<div class=\"scroll\"><table class=\"utilisation\" id=\"utilisation-" +
                    std::string(passId(pass.checksum)) +
                    "\">\n<thead><tr><th class=\"num\">#</th><th>Command</th>";
  for (const unsigned baud : pass.bauds)
    out += "<th class=\"num\">" + std::to_string(baud) + "</th>";
  out += "</tr></thead>\n<tbody>\n";
  for (const Command& command : pass.commands) {
    out += "<tr>" + cell(std::to_string(command.number), "num") +
           cell(keyMark(command) + escapeMarkup(commandLabel(command)), "label");
    for (const unsigned baud : pass.bauds) {
      const auto at = command.byBaud.find(baud);
      // A baud step with fewer windows than another leaves its last commands without an entry for
      // that baud, and a dash fills the cell so that the columns stay aligned.
      if (at == command.byBaud.end()) {
        out += cell("\u2013", "u none");
        continue;
      }
      const double u = at->second->utilisation;
      const bool marked = !windowMark(*at->second).empty();
      // A utilisation of 0.83 gives "u u2", or "u u2 marked" when its rate is no real figure. The
      // test for a finite value comes first because utilisationStep() would answer 0 and colour a
      // missing figure as a low one.
      const std::string cls =
          (std::isfinite(u) ? "u u" + std::to_string(utilisationStep(u)) : std::string("u none")) +
          (marked ? " marked" : "");
      out += cell(percentText(u) + (marked ? kMarkSign : ""), cls.c_str());
    }
    out += "</tr>\n";
  }
  out += "</tbody>\n</table></div>\n";
  // These ranges repeat the thresholds of utilisationStep() as fixed text, so both have to change
  // together.
  out +=
      "<p class=\"steps\">Share of the line limit used: <span class=\"u u0\">below "
      "50\u2009%</span> "
      "<span class=\"u u1\">50\u201380\u2009%</span> <span class=\"u u2\">80\u201395\u2009%</span> "
      "<span class=\"u u3\">95\u2009% and more</span></p>\n";
  return out;
}

// The mark of a window whose rate is no real figure (windowMark()), in words and counts.
std::string markText(const WindowRecord& w) {
  // Asking windowMark() first keeps the words in step with the asterisks, which depend on the same
  // call.
  if (windowMark(w).empty()) return "";
  std::string text;
  if (w.cutReplies > 0) text = std::to_string(w.cutReplies) + " replies cut";
  // With both reasons present the text reads like "3 replies cut; above line limit".
  if (w.aboveLineLimit) text += (text.empty() ? "" : "; ") + std::string("above line limit");
  return text;
}

std::string lineErrorsText(const WindowRecord& w) {
  // A dash means that no counts exist for this window, which differs from "0/0/0/0", where errors
  // were counted and none occurred.
  if (!w.lineErrors) return "\u2013";
  const LineErrorCounts& e = *w.lineErrors;
  return std::to_string(e.frame) + "/" + std::to_string(e.parity) + "/" +
         std::to_string(e.overrun) + "/" + std::to_string(e.brk);
}

std::string windowTable(const Pass& pass) {
  // The command number of each window, found as the passes were built.
  std::map<const WindowRecord*, const Command*> commandOf;
  // Turns the maps round so that a window leads to its command. Windows that were replaced are not
  // in the maps and so have no entry here.
  for (const Command& command : pass.commands)
    for (const auto& [baud, w] : command.byBaud) commandOf[w] = &command;

  std::string out =
      "<div class=\"scroll\"><table class=\"windows\" id=\"windows-" +
      std::string(passId(pass.checksum)) +
      "\">\n<thead>\n<tr><th class=\"num\" rowspan=\"2\">Baud</th><th class=\"num\" "
      "rowspan=\"2\">#</th>"
      "<th rowspan=\"2\">Command</th><th rowspan=\"2\">Sent</th><th class=\"num\" "
      "rowspan=\"2\">Rate&nbsp;/s</th>"
      "<th class=\"num\" rowspan=\"2\">Line limit&nbsp;/s</th><th class=\"group\" "
      "colspan=\"6\">Exchange time, ms</th>"
      "<th class=\"num\" rowspan=\"2\">Line time ms</th><th class=\"num\" "
      "rowspan=\"2\">Turn&shy;around p50 ms</th>"
      "<th class=\"num\" rowspan=\"2\">Line errors</th><th rowspan=\"2\">Mark</th></tr>\n"
      "<tr><th class=\"num\">timed</th><th class=\"num\">min</th><th class=\"num\">p50</th>"
      "<th class=\"num\">p90</th><th class=\"num\">p99</th><th "
      "class=\"num\">max</th></tr>\n</thead>\n<tbody>\n";
  unsigned lastBaud = 0;
  for (const WindowRecord* w : pass.windows) {
    const auto found = commandOf.find(w);
    // The first row is excluded so that the dividing line appears between baud steps and not above
    // the first one.
    const bool newStep = w != pass.windows.front() && w->baud != lastBaud;
    lastBaud = w->baud;
    const bool firstOfStep = newStep || w == pass.windows.front();
    const std::string mark = windowMark(*w);
    const std::string rowClass = std::string(newStep ? "step" : "") + (mark.empty() ? ""
                                                                       : newStep    ? " marked"
                                                                                    : "marked");
    out += rowClass.empty() ? "<tr>" : "<tr class=\"" + rowClass + "\">";
    // The baud is printed once, on the first row of its step; the rows below leave the cell empty
    // so that the steps stand out.
    out += firstOfStep ? cell(std::to_string(w->baud), "num baud") : cell("", "num");
    if (found != commandOf.end())
      out += cell(std::to_string(found->second->number), "num") +
             cell(keyMark(*found->second) + escapeMarkup(w->label), "label");
    else  // a window a later one of its baud and place replaced: shown, but not charted
      out += cell("", "num") + cell(escapeMarkup(w->label), "label");
    // Control characters in a command become visible through the escaping, for example a carriage
    // return as \x0D.
    out += cell("<code>" + escapeMarkup(w->command) + "</code>");
    out += mark.empty() ? numberCell(w->rate, 1)
                        : cell(fixedDecimal(w->rate, 1) + kMarkSign, "num marked");
    out += numberCell(w->lineLimit, 1);
    out += cell(std::to_string(w->latency.count), "num");
    out += numberCell(w->latency.minMs, 2) + numberCell(w->latency.p50Ms, 2) +
           numberCell(w->latency.p90Ms, 2) + numberCell(w->latency.p99Ms, 2) +
           numberCell(w->latency.maxMs, 2);
    out += numberCell(w->lineTimeMs, 2) + numberCell(w->turnaroundP50Ms, 2);
    out += cell(lineErrorsText(*w), "num");
    out += cell(markText(*w), "mark");
    out += "</tr>\n";
  }
  out += "</tbody>\n</table></div>\n";
  // The 255 bytes and the 1 percent are fixed text here and do not follow a change in the
  // measuring code.
  out +=
      "<p class=\"note\">Exchange times in milliseconds, from the command sent to the reply "
      "complete. "
      "Line time: the bits of command and reply at 8N1 over the baud. Turnaround: the median "
      "exchange time less "
      "the line time, the module&#39;s own share. Line errors: frame/parity/overrun/break in the "
      "window. Mark (and *): no real figure of the module. Replies cut: some replies ended at the "
      "reply timeout or were cut at 255 bytes without an end, each piece counted as a reply; above "
      "line limit: a rate more than 1\u2009% above what the line carries.</p>\n";
  return out;
}

// The name goes in as it stands and is meant for literals; the value must be markup already.
std::string factRow(const char* name, const std::string& markup) {
  return "<tr><th scope=\"row\">" + std::string(name) + "</th><td>" + markup + "</td></tr>\n";
}

// Escapes what it is given, so its argument must be plain text and its result must not be escaped
// again.
std::string orDash(const std::string& text) { return text.empty() ? "\u2013" : escapeMarkup(text); }

std::string factsTable(const RunFacts& f) {
  const AdapterFacts& a = f.adapter;
  // The optional has three states: no value keeps this text, true reads "on" and false "refused".
  // A reason for the refusal is added after a colon.
  std::string lowLatency = "not asked for";
  if (a.lowLatency) lowLatency = *a.lowLatency ? "on" : "refused";
  if (!a.lowLatencyRefusal.empty()) lowLatency += ": " + escapeMarkup(a.lowLatencyRefusal);

  std::string out = "<table class=\"facts\">\n";
  out += factRow("Module type", orDash(f.moduleType));
  out += factRow("Settings", orDash(f.settings));
  out +=
      factRow("Port", a.device.empty() ? "\u2013" : "<code>" + escapeMarkup(a.device) + "</code>");
  out += factRow("Real path",
                 a.realPath.empty() ? "\u2013" : "<code>" + escapeMarkup(a.realPath) + "</code>");
  out += factRow("Driver", a.driver.empty() ? "unknown" : escapeMarkup(a.driver));
  // Tests whether a value is present, not its size, so a timer of 0 is shown as "0 ms" and not as
  // unread.
  out += factRow("Latency timer", a.latencyTimerMs ? std::to_string(*a.latencyTimerMs) + " ms"
                                                   : "\u2013 (none read)");
  out += factRow("Low-latency mode", lowLatency);
  // Here 0 itself stands for no rate read back and becomes a dash.
  out += factRow("Baud read back", a.baudReadBack ? std::to_string(a.baudReadBack) : "\u2013");
  out += factRow("Line error counters",
                 a.keepsErrorCounters ? "kept by the driver" : "not kept by the driver");
  out += factRow("Run started", orDash(f.runStart));
  out += factRow("Run ended", orDash(f.ending));
  out += factRow("Program version", orDash(f.programVersion));
  return out + "</table>\n";
}

// The adapter holds a short reply back until its latency timer runs out, so one exchange
// takes at least about one timer period whatever the baud.
std::string latencyNotice(const AdapterFacts& a) {
  // No notice appears when the timer is unknown or already at 1 ms or less, the value the notice
  // recommends.
  if (!a.latencyTimerMs || *a.latencyTimerMs <= 1) return "";
  const int ms = *a.latencyTimerMs;
  // The real path is preferred because the device may be a symbolic link whose name does not occur
  // under sysfs. "/dev/ttyUSB3" is cut to "ttyUSB3" after the last slash.
  std::string tty = a.realPath.empty() ? a.device : a.realPath;
  if (const auto slash = tty.rfind('/'); slash != std::string::npos) tty.erase(0, slash + 1);
  // With no name at all, a typical one keeps the command line readable as an example.
  if (tty.empty()) tty = "ttyUSB0";
  return "<p class=\"notice\" role=\"note\"><strong>The rates are capped by the adapter.</strong> "
         "Its latency "
         "timer is " +
         std::to_string(ms) +
         "\u2009ms, so a reply can wait that long in the adapter: at most about " +
         fixedDecimal(1000.0 / ms, 0) +
         " exchanges per second, whatever the baud. Lower it to 1\u2009ms before the run with "
         "<code>echo 1 | sudo tee "
         "/sys/bus/usb-serial/devices/" +
         escapeMarkup(tty) + "/latency_timer</code> (or a udev rule that does so).</p>\n";
}

// Colours are custom properties, so dark mode and print replace the values and leave the rules
// alone. A media query adds no specificity, so the print block must stay last to restore light
// colours on a dark system. The classes u0 to u3 are the steps of utilisationStep(), and
// td.mark:empty relies on an unmarked window giving a cell with no content.
constexpr const char* kStyle = R"(:root {
  color-scheme: light dark;
  --bg: #ffffff; --fg: #1c2128; --muted: #57606a; --rule: #d0d7de; --panel: #f6f8fa;
  --plot: #ffffff; --grid: #d8dee4; --grid-minor: #eef1f4; --axis: #57606a;
  --band: rgba(110, 119, 129, 0.16); --edge: #6e7781;
  --notice-bg: #fff8c5; --notice-fg: #3b2e00; --notice-rule: #d4a72c;
  --u0: #f2f4f7; --u0-fg: #4a525c; --u1: #dbe9fb; --u1-fg: #10243e;
  --u2: #9ec5f4; --u2-fg: #0b1d33; --u3: #3f86e0; --u3-fg: #ffffff;
}
@media (prefers-color-scheme: dark) {
  :root {
    --bg: #0f1216; --fg: #e6edf3; --muted: #9aa5b1; --rule: #30363d; --panel: #161b22;
    --plot: #12161b; --grid: #2d333b; --grid-minor: #1c2128; --axis: #9aa5b1;
    --band: rgba(150, 160, 170, 0.16); --edge: #8b949e;
    --notice-bg: #3a2f0b; --notice-fg: #f8e3a1; --notice-rule: #9e7a1a;
    --u0: #1c2128; --u0-fg: #9aa5b1; --u1: #173356; --u1-fg: #dbe9fb;
    --u2: #1f5494; --u2-fg: #f0f6fc; --u3: #3b82f6; --u3-fg: #ffffff;
  }
}
* { box-sizing: border-box; }
body { margin: 0 auto; padding: 24px 28px 40px; max-width: 1120px; background: var(--bg);
    color: var(--fg);
  font: 15px/1.45 system-ui, -apple-system, "Segoe UI", "DejaVu Sans", sans-serif; }
h1 { font-size: 1.6em; margin: 0 0 4px; }
h2 { font-size: 1.3em; margin: 36px 0 8px; padding-bottom: 4px;
    border-bottom: 1px solid var(--rule); }
h3 { font-size: 1.05em; margin: 22px 0 8px; }
.sub, .note, .steps, footer { color: var(--muted); font-size: 0.9em; }
code { font-family: "DejaVu Sans Mono", ui-monospace, monospace; font-size: 0.92em; }
.notice { background: var(--notice-bg); color: var(--notice-fg);
    border-left: 4px solid var(--notice-rule);
  padding: 10px 14px; border-radius: 4px; }
table { border-collapse: collapse; font-size: 0.88em; }
th, td { padding: 4px 9px; border-bottom: 1px solid var(--rule); text-align: left;
    vertical-align: top; }
thead th { border-bottom: 2px solid var(--rule); vertical-align: bottom; }
thead th.group { text-align: center; border-bottom: 1px solid var(--rule); }
table.windows { font-size: 0.84em; }
table.windows th, table.windows td { padding: 4px 6px; }
table.windows thead th { max-width: 7em; }
table.windows td.label { max-width: 15em; }
td.baud { font-weight: 600; }
th.num, td.num { text-align: right; font-variant-numeric: tabular-nums; }
td.label { min-width: 9em; max-width: 18em; }
.facts th { color: var(--muted); font-weight: 600; padding-right: 20px; }
.scroll { overflow-x: auto; }
tr.step td { border-top: 2px solid var(--rule); }
td.marked, td.mark { font-weight: 600; color: var(--notice-fg); background: var(--notice-bg); }
td.marked { white-space: nowrap; }
td.mark:empty { background: none; }
.key { display: inline-block; width: 10px; height: 10px; border-radius: 2px; margin-right: 7px;
  background: currentColor; vertical-align: baseline; }
.u { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap;
  -webkit-print-color-adjust: exact; print-color-adjust: exact; }
.u0 { background: var(--u0); color: var(--u0-fg); }
.u1 { background: var(--u1); color: var(--u1-fg); }
.u2 { background: var(--u2); color: var(--u2-fg); }
.u3 { background: var(--u3); color: var(--u3-fg); font-weight: 600; }
.u.none { color: var(--muted); }
.steps .u { display: inline-block; padding: 1px 8px; border-radius: 3px; margin: 0 2px; }
figure { margin: 8px 0 0; }
svg.chart { display: block; width: 100%; max-width: 960px; height: auto; }
svg.chart text { font-family: "DejaVu Sans Mono", ui-monospace, monospace; font-size: 12px;
    fill: var(--fg); }
svg.chart text.tick { fill: var(--axis); }
svg.chart .frame { fill: var(--plot); stroke: var(--axis); stroke-width: 1; }
svg.chart .grid { stroke: var(--grid); stroke-width: 1; }
svg.chart .grid.minor { stroke: var(--grid-minor); }
svg.chart .limit-band { fill: var(--band); stroke: none; }
svg.chart .limit-edge { fill: none; stroke: var(--edge); stroke-width: 1.5; stroke-dasharray: 6 4; }
svg.chart .series { fill: none; stroke: currentColor; stroke-width: 2; stroke-linejoin: round; }
svg.chart .dot { fill: currentColor; }
figcaption { color: var(--muted); font-size: 0.9em; margin-top: 4px; }
@media print {
  :root {
    --bg: #ffffff; --fg: #000000; --muted: #444c56; --rule: #b7bec6; --plot: #ffffff;
    --grid: #c9d1d9; --grid-minor: #e6e9ed; --axis: #444c56; --band: rgba(110, 119, 129, 0.18);
    --edge: #57606a; --notice-bg: #ffffff; --notice-fg: #000000; --notice-rule: #9e7a1a;
    --u0: #f2f4f7; --u0-fg: #333333; --u1: #dbe9fb; --u1-fg: #000000; --u2: #9ec5f4;
        --u2-fg: #000000;
    --u3: #3f86e0; --u3-fg: #ffffff;
  }
  body { padding: 0; max-width: none; font-size: 10pt; }
  h2 { break-before: auto; break-after: avoid; }
  h3 { break-after: avoid; }
  figure, tr, .notice { break-inside: avoid; }
  .scroll { overflow: visible; }
  table { font-size: 8pt; }
  th, td { padding: 2px 5px; }
}
)";

// Writes each class three times: light, dark and print. The print rules come last so that they win
// over the dark ones when a page is printed from a dark system.
std::string colourStyle() {
  std::string light, dark, print;
  for (std::size_t i = 0; i < kColours; ++i) {
    light += ".s" + std::to_string(i) + " { color: " + kLightColours[i] + "; }\n";
    dark += "  .s" + std::to_string(i) + " { color: " + kDarkColours[i] + "; }\n";
    print += "  .s" + std::to_string(i) + " { color: " + kLightColours[i] + "; }\n";
  }
  return light + "@media (prefers-color-scheme: dark) {\n" + dark + "}\n@media print {\n" + print +
         "}\n";
}

}  // namespace

std::string renderReport(const RunRecord& record) {
  const RunFacts& f = record.facts;
  const std::vector<Pass> passes = passesOf(record);
  const std::string module = f.moduleType.empty() ? std::string("?") : f.moduleType;

  // The inline style element needs 'unsafe-inline' for styles. Other sources fall under 'none', so
  // a script, image or web font added to the page would be refused by the browser until this
  // policy changes.
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      // Nothing in the page may fetch or run anything, whatever a label holds.
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src "
      "'unsafe-inline'\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<meta name=\"color-scheme\" content=\"light dark\">\n<title>cadencemeter: module type " +
      escapeMarkup(module) + ", run of " + orDash(f.runStart) + "</title>\n<style>\n" + kStyle +
      colourStyle() + "</style>\n</head>\n<body>\n";
  out += "<header><h1>Exchange rates of module type " + escapeMarkup(module) +
         "</h1>\n<p class=\"sub\">Run started " + orDash(f.runStart) + " \u00b7 " +
         orDash(f.ending) + " \u00b7 port " + orDash(f.adapter.device) + "</p></header>\n";
  out += latencyNotice(f.adapter);

  // A run without windows still gives a complete page: the facts below are written either way.
  if (passes.empty()) out += "<p class=\"note\">No sampling window was measured.</p>\n";
  for (const Pass& pass : passes) {
    out += "<section class=\"pass\" id=\"pass-" + std::string(passId(pass.checksum)) + "\">\n<h2>" +
           passName(pass.checksum) + "</h2>\n";
    // A new chart is made for each pass because svg() leaves its ranges in the object.
    out += "<figure>\n" + Chart(pass).svg() +
           "<figcaption>One line per command; the grey band is the line limit, the most exchanges "
           "per second the "
           "line carries at that baud, from the command with the shortest exchange to the one with "
           "the longest."
           "</figcaption>\n</figure>\n";
    out += "<h3>Utilisation of the line</h3>\n" + utilisationTable(pass);
    out += "<h3>Exchange times per window</h3>\n" + windowTable(pass);
    out += "</section>\n";
  }

  out += "<section class=\"run\" id=\"run-facts\">\n<h2>Run and adapter</h2>\n" + factsTable(f) +
         "</section>\n";
  out += "<footer><p>Written by cadencemeter " + orDash(f.programVersion) +
         ".</p></footer>\n</body>\n</html>\n";
  return out;
}

}  // namespace cadence
