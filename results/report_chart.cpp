#include "results/report_chart.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "results/report_markup.h"
#include "results/report_style.h"

namespace cadence {

namespace {

// Text in the chart is set in a monospace face at 12 px, so a label's width is known from
// its length: 0.6 em a character in the common monospace faces, taken as 7.5 px for room.
constexpr double kCharWidth = 7.5;
constexpr double kSvgWidth = 960;
constexpr double kFrameTop = 12;
constexpr double kFrameHeight = 340;
constexpr double kFrameBottom = kFrameTop + kFrameHeight;
constexpr double kFrameRight = kSvgWidth - 16;
constexpr double kInset = 10;  // data stays this far inside the frame, markers included
constexpr double kLegendRow = 22;
constexpr std::size_t kLegendMaxColumns = 28;
constexpr double kTickGap = 10;  // least room between two tick labels side by side

std::string px(double value) { return fixedDecimal(value, 1); }

struct LogScale {
  double lo = 0, hi = 1;    // natural logarithms of the values at the ends
  double from = 0, to = 1;  // pixels of those ends
  double at(double value) const {
    if (!(hi > lo)) return (from + to) / 2;  // one value: the middle
    const double t = (std::log(value) - lo) / (hi - lo);
    return from + std::clamp(t, 0.0, 1.0) * (to - from);
  }
};

struct Tick {
  double value;
  std::string text;  // empty: a grid line without a label
  bool major;
};

struct LegendEntry {
  enum Kind { Command, Limit, Earlier } kind;
  std::string text;
  std::size_t number;  // the command's, for its colour and marker
  double x, y;
};

struct Point {
  double x, y;
};

// A stretch between two bauds where the lines of several commands lie on one another.
// Each of them draws it in dashes that leave gaps for the others', so that each colour
// shows: slot `slot` of `of`.
struct SharedStretch {
  std::size_t number;
  Point from, to;
  std::size_t slot, of;
};

// Where everything of one chart goes, worked out before anything is drawn.
struct Layout {
  LogScale x, y;
  double frameLeft = 0;
  double height = 0;
  std::vector<Tick> rateTicks;
  std::vector<Tick> baudTicks;  // a text only where it keeps clear of its neighbour
  std::map<unsigned, std::pair<double, double>> band;  // baud -> lowest, highest limit
  std::vector<LegendEntry> legend;
  std::size_t legendColumns = 1;
  std::vector<SharedStretch> shared;
};

// A value of the 1, 2, ..., 9 times a power of ten grid at or below `v` (`up`: at or
// above it).
double gridValue(double v, bool up) {
  const double decade = std::pow(10.0, std::floor(std::log10(v)));
  const double m = v / decade;
  // A value on the grid already, give or take rounding, stays where it is.
  const double near = std::round(m);
  if (std::abs(m - near) < 1e-9) return near * decade;
  return (up ? std::ceil(m) : std::floor(m)) * decade;
}

// The rate axis spans what the chart shows, every rate and line limit, from the grid value
// below the lowest to the one above the highest: a chart of rates from 50 to 220 a second
// runs from 40 to 300, not over whole decades that leave most of the plot empty.
std::pair<double, double> rateRange(const ReportPass& pass) {
  double low = 0, high = 0;
  const auto take = [&](double v) {
    if (!(v > 0) || !std::isfinite(v)) return;
    low = low == 0 ? v : std::min(low, v);
    high = std::max(high, v);
  };
  for (const WindowRecord* w : pass.windows) {
    take(w->rate);
    take(w->lineLimit);
  }
  for (const WindowChange* change : pass.changes)
    if (change) take(*change->earlierRate);
  if (high == 0) low = high = 10;
  low = std::clamp(gridValue(low / 1.05, false), 1e-3, 1e8);
  high = std::clamp(gridValue(high * 1.05, true), low * 2, 1e9);
  return {low, high};
}

// The text of a grid value: as many decimals as it needs.
std::string gridText(double value) {
  const int exponent = static_cast<int>(std::floor(std::log10(value) + 1e-9));
  return fixedDecimal(value, std::max(0, -exponent));
}

// A grid line at every grid value in the range, the powers of ten drawn stronger; labels
// at both ends and at 1, 2 and 5 (at every line where there are few), each kept clear of
// the one below.
std::vector<Tick> rateTicks(double low, double high) {
  std::vector<double> values;
  for (int e = static_cast<int>(std::floor(std::log10(low))); std::pow(10.0, e) <= high * 1.000001;
       ++e)
    for (int m = 1; m <= 9; ++m) {
      const double v = m * std::pow(10.0, e);
      if (v >= low * 0.999999 && v <= high * 1.000001) values.push_back(v);
    }
  const double pixelsPerLog = (kFrameHeight - 2 * kInset) / std::log(high / low);
  const bool few = values.size() <= 10;
  // 2 and 5 only where a decade is tall enough to keep them apart.
  const bool halves = pixelsPerLog * std::log(2.0) >= 18;
  std::vector<Tick> ticks;
  double lastLabel = -1e9;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const double v = values[i];
    const int exponent = static_cast<int>(std::floor(std::log10(v) + 1e-9));
    const int m = static_cast<int>(std::round(v / std::pow(10.0, exponent)));
    const double y = std::log(v / low) * pixelsPerLog;
    const bool end = i == 0 || i + 1 == values.size();
    bool labelled = (end || few || m == 1 || (halves && (m == 2 || m == 5))) && y - lastLabel >= 18;
    // The top end is always labelled: the label below it gives way where they would touch.
    if (i + 1 == values.size() && !labelled) {
      for (auto it = ticks.rbegin(); it != ticks.rend(); ++it)
        if (!it->text.empty()) {
          if (it != std::prev(ticks.rend())) it->text.clear();
          break;
        }
      labelled = true;
    }
    if (labelled) lastLabel = y;
    ticks.push_back({v, labelled ? gridText(v) : "", m == 1});
  }
  return ticks;
}

// The baud axis spans the bauds measured, with a tick at each; a label is left out where
// it would touch its neighbour.
std::vector<Tick> baudTicks(const ReportPass& pass, LogScale& x) {
  std::set<unsigned> bauds(pass.bauds.begin(), pass.bauds.end());
  bauds.erase(0);
  if (bauds.empty()) bauds.insert(9600);  // no line to draw: any span will do
  x.lo = std::log(static_cast<double>(*bauds.begin()));
  x.hi = std::log(static_cast<double>(*bauds.rbegin()));

  std::vector<Tick> ticks;
  double lastRight = -1e9;
  for (const unsigned b : bauds) {
    const double at = x.at(b);
    std::string text = std::to_string(b);
    const double half = static_cast<double>(text.size()) * kCharWidth / 2;
    if (at - half < lastRight + kTickGap || at + half > kSvgWidth)
      text.clear();
    else
      lastRight = at + half;
    ticks.push_back({static_cast<double>(b), text, true});
  }
  return ticks;
}

// The line limit depends on the lengths of command and reply, so each command has its
// own; the chart draws the range they span at each baud, from the shortest exchange's
// limit down to the longest's, as a band between two dashed edges.
std::map<unsigned, std::pair<double, double>> limitRange(const ReportPass& pass) {
  std::map<unsigned, std::pair<double, double>> band;
  for (const WindowRecord* w : pass.windows) {
    if (!(w->lineLimit > 0) || !std::isfinite(w->lineLimit) || w->baud == 0) continue;
    auto [at, fresh] = band.try_emplace(w->baud, w->lineLimit, w->lineLimit);
    if (!fresh) {
      at->second.first = std::min(at->second.first, w->lineLimit);
      at->second.second = std::max(at->second.second, w->lineLimit);
    }
  }
  return band;
}

// The legend below the chart, in rows of equal columns wide enough for the longest
// label (cut to kLegendMaxColumns with an ellipsis), so no two entries can touch.
void layOutLegend(const ReportPass& pass, Layout& layout) {
  for (const ReportCommand& command : pass.commands)
    layout.legend.push_back({LegendEntry::Command,
                             std::to_string(command.number) + " " + commandLabel(command),
                             command.number, 0, 0});
  if (!layout.band.empty())
    layout.legend.push_back({LegendEntry::Limit, "line limit (range)", 0, 0, 0});
  if (pass.compared) layout.legend.push_back({LegendEntry::Earlier, "earlier run", 0, 0, 0});

  const double room = kFrameRight - layout.frameLeft;
  std::size_t columns = 1;
  for (const LegendEntry& e : layout.legend) columns = std::max(columns, shownWidth(e.text));
  const auto fitting = static_cast<std::size_t>((room - 48) / kCharWidth);
  columns = std::min({columns, kLegendMaxColumns, fitting});
  const double entryWidth = 30 + static_cast<double>(columns) * kCharWidth + 18;
  const auto perRow = std::max<std::size_t>(1, static_cast<std::size_t>(room / entryWidth));
  const double top = kFrameBottom + 66;
  for (std::size_t i = 0; i < layout.legend.size(); ++i) {
    layout.legend[i].x = layout.frameLeft + static_cast<double>(i % perRow) * entryWidth;
    layout.legend[i].y = top + static_cast<double>(i / perRow) * kLegendRow;
  }
  layout.legendColumns = columns;
  const std::size_t rows = (layout.legend.size() + perRow - 1) / perRow;
  layout.height = top + static_cast<double>(std::max<std::size_t>(rows, 1) - 1) * kLegendRow + 18;
}

// Where the points of a command lie: at each baud it measured a rate above zero.
std::vector<std::pair<unsigned, Point>> pointsOf(const Layout& layout,
                                                 const ReportCommand& command) {
  std::vector<std::pair<unsigned, Point>> points;
  for (const auto& [baud, w] : command.byBaud) {
    if (!(w->rate > 0) || !std::isfinite(w->rate) || baud == 0) continue;
    points.push_back({baud, {layout.x.at(baud), layout.y.at(w->rate)}});
  }
  return points;
}

// Lines closer than this at both ends of a stretch hide each other.
constexpr double kSharedPixels = 3;

// The stretches, between two neighbouring bauds, that two or more commands' lines share.
std::vector<SharedStretch> sharedStretches(const ReportPass& pass, const Layout& layout) {
  std::map<std::pair<unsigned, unsigned>, std::vector<SharedStretch>> byBauds;
  for (const ReportCommand& command : pass.commands) {
    const auto points = pointsOf(layout, command);
    for (std::size_t i = 1; i < points.size(); ++i)
      byBauds[{points[i - 1].first, points[i].first}].push_back(
          {command.number, points[i - 1].second, points[i].second, 0, 1});
  }
  std::vector<SharedStretch> shared;
  for (auto& [bauds, stretches] : byBauds) {
    std::sort(stretches.begin(), stretches.end(), [](const auto& a, const auto& b) {
      return std::tie(a.from.y, a.to.y, a.number) < std::tie(b.from.y, b.to.y, b.number);
    });
    for (std::size_t first = 0; first < stretches.size();) {
      std::size_t end = first + 1;
      while (end < stretches.size() &&
             std::fabs(stretches[end].from.y - stretches[first].from.y) <= kSharedPixels &&
             std::fabs(stretches[end].to.y - stretches[first].to.y) <= kSharedPixels)
        ++end;
      if (end - first > 1) {
        std::vector<SharedStretch> group(stretches.begin() + static_cast<long>(first),
                                         stretches.begin() + static_cast<long>(end));
        std::sort(group.begin(), group.end(),
                  [](const auto& a, const auto& b) { return a.number < b.number; });
        for (std::size_t slot = 0; slot < group.size(); ++slot) {
          group[slot].slot = slot;
          group[slot].of = group.size();
          shared.push_back(group[slot]);
        }
      }
      first = end;
    }
  }
  return shared;
}

Layout layOut(const ReportPass& pass) {
  Layout layout;
  const auto [low, high] = rateRange(pass);
  layout.rateTicks = rateTicks(low, high);
  std::size_t tickColumns = 1;
  for (const Tick& t : layout.rateTicks) tickColumns = std::max(tickColumns, t.text.size());
  layout.frameLeft = 30 + static_cast<double>(tickColumns) * kCharWidth + 8;
  layout.y = {std::log(low), std::log(high), kFrameBottom - kInset, kFrameTop + kInset};
  layout.x.from = layout.frameLeft + kInset + 12;  // room for half a baud label at either end
  layout.x.to = kFrameRight - kInset - 12;
  layout.baudTicks = baudTicks(pass, layout.x);
  layout.band = limitRange(pass);
  layOutLegend(pass, layout);
  layout.shared = sharedStretches(pass, layout);
  return layout;
}

// ---------------------------------------------------------------------------------------
// Drawing, from the layout alone

std::string frame(const Layout& layout) {
  return "<rect class=\"frame\" x=\"" + px(layout.frameLeft) + "\" y=\"" + px(kFrameTop) +
         "\" width=\"" + px(kFrameRight - layout.frameLeft) + "\" height=\"" + px(kFrameHeight) +
         "\"/>\n";
}

std::string rateAxis(const Layout& layout) {
  std::string out = "<g class=\"axis rate-axis\">\n";
  for (const Tick& t : layout.rateTicks) {
    const std::string y = px(layout.y.at(t.value));
    out += std::string("<line class=\"") + (t.major ? "grid" : "grid minor") + "\" x1=\"" +
           px(layout.frameLeft) + "\" y1=\"" + y + "\" x2=\"" + px(kFrameRight) + "\" y2=\"" + y +
           "\"/>\n";
    if (!t.text.empty())
      out += "<text class=\"tick\" x=\"" + px(layout.frameLeft - 6) + "\" y=\"" + y +
             "\" dy=\"0.35em\" text-anchor=\"end\">" + t.text + "</text>\n";
  }
  const std::string middle = px(kFrameTop + kFrameHeight / 2);
  out += "<text class=\"axis-title\" x=\"18\" y=\"" + middle +
         "\" text-anchor=\"middle\" transform=\"rotate(-90 18 " + middle +
         ")\">exchanges per second (log scale)</text>\n";
  return out + "</g>\n";
}

std::string baudAxis(const Layout& layout) {
  std::string out = "<g class=\"axis baud-axis\">\n";
  for (const Tick& t : layout.baudTicks) {
    const double x = layout.x.at(t.value);
    out += "<line class=\"grid\" x1=\"" + px(x) + "\" y1=\"" + px(kFrameTop) + "\" x2=\"" + px(x) +
           "\" y2=\"" + px(kFrameBottom) + "\"/>\n";
    if (t.text.empty()) continue;
    out += "<text class=\"tick\" x=\"" + px(x) + "\" y=\"" + px(kFrameBottom + 18) +
           "\" text-anchor=\"middle\">" + t.text + "</text>\n";
  }
  out += "<text class=\"axis-title\" x=\"" + px((layout.frameLeft + kFrameRight) / 2) + "\" y=\"" +
         px(kFrameBottom + 40) + "\" text-anchor=\"middle\">baud (log scale)</text>\n";
  return out + "</g>\n";
}

std::string limitBand(const Layout& layout) {
  if (layout.band.empty()) return "";
  std::string upper, lower;
  bool spread = false;
  for (const auto& [baud, range] : layout.band) {
    if (!upper.empty()) upper += ' ';
    upper += px(layout.x.at(baud)) + "," + px(layout.y.at(range.second));
    spread = spread || range.first != range.second;
  }
  for (auto it = layout.band.rbegin(); it != layout.band.rend(); ++it) {
    if (!lower.empty()) lower += ' ';
    lower += px(layout.x.at(it->first)) + "," + px(layout.y.at(it->second.first));
  }
  std::string out = "<g class=\"limit\">\n";
  if (spread) out += "<polygon class=\"limit-band\" points=\"" + upper + " " + lower + "\"/>\n";
  out += "<polyline class=\"limit-edge\" points=\"" + upper + "\"/>\n";
  if (spread) out += "<polyline class=\"limit-edge\" points=\"" + lower + "\"/>\n";
  return out + "</g>\n";
}

// The marker of command `number` at (x, y): six shapes, so that commands stay told apart
// where their colours are hard to tell or their points lie on one another.
std::string marker(std::size_t number, double x, double y) {
  const auto at = [](double px1, double py1) { return px(px1) + "," + px(py1); };
  switch ((number - 1) % 6) {
    case 0: return "<circle class=\"dot\" cx=\"" + px(x) + "\" cy=\"" + px(y) + "\" r=\"3.2\"/>";
    case 1:
      return "<rect class=\"dot\" x=\"" + px(x - 3) + "\" y=\"" + px(y - 3) +
             "\" width=\"6.0\" height=\"6.0\"/>";
    case 2:
      return "<polygon class=\"dot\" points=\"" + at(x, y - 4) + " " + at(x + 3.8, y + 2.6) + " " +
             at(x - 3.8, y + 2.6) + "\"/>";
    case 3:
      return "<polygon class=\"dot\" points=\"" + at(x, y - 4.2) + " " + at(x + 4.2, y) + " " +
             at(x, y + 4.2) + " " + at(x - 4.2, y) + "\"/>";
    case 4:
      return "<polygon class=\"dot\" points=\"" + at(x, y + 4) + " " + at(x + 3.8, y - 2.6) + " " +
             at(x - 3.8, y - 2.6) + "\"/>";
    default:
      return "<circle class=\"dot open\" cx=\"" + px(x) + "\" cy=\"" + px(y) + "\" r=\"3.2\"/>";
  }
}

std::string series(const Layout& layout, const ReportCommand& command) {
  std::string points;
  for (const auto& [baud, p] : pointsOf(layout, command)) {
    if (!points.empty()) points += ' ';
    points += px(p.x) + "," + px(p.y);
  }
  if (points.empty()) return "";  // nothing measured above zero: no line to draw
  return "<g class=\"command " + colourClass(command.number) + "\" data-command=\"" +
         std::to_string(command.number) + "\">\n<polyline class=\"series\" points=\"" + points +
         "\"/>\n</g>\n";
}

// The dashes of the stretches that lines share, over the lines themselves.
std::string sharedDashes(const Layout& layout) {
  if (layout.shared.empty()) return "";
  constexpr double kDash = 7;
  std::string out = "<g class=\"shared\">\n";
  for (const SharedStretch& s : layout.shared) {
    const double period = kDash * static_cast<double>(s.of);
    const double offset = std::fmod(period - kDash * static_cast<double>(s.slot), period);
    out += "<line class=\"share " + colourClass(s.number) + "\" data-command=\"" +
           std::to_string(s.number) + "\" x1=\"" + px(s.from.x) + "\" y1=\"" + px(s.from.y) +
           "\" x2=\"" + px(s.to.x) + "\" y2=\"" + px(s.to.y) + "\" stroke-dasharray=\"" +
           px(kDash) + " " + px(period - kDash) + "\" stroke-dashoffset=\"" + px(offset) + "\"/>\n";
  }
  return out + "</g>\n";
}

std::string markers(const Layout& layout, const ReportPass& pass) {
  std::string out = "<g class=\"markers\">\n";
  for (const ReportCommand& command : pass.commands) {
    const auto points = pointsOf(layout, command);
    if (points.empty()) continue;
    out += "<g class=\"" + colourClass(command.number) + "\" data-command=\"" +
           std::to_string(command.number) + "\">";
    for (const auto& [baud, p] : points) out += marker(command.number, p.x, p.y);
    out += "</g>\n";
  }
  return out + "</g>\n";
}

// The earlier run's rates of each command, faint under this run's lines.
std::string earlierLines(const Layout& layout, const ReportPass& pass) {
  if (!pass.compared) return "";
  std::string out = "<g class=\"earlier-run\">\n";
  for (const ReportCommand& command : pass.commands) {
    std::string points;
    for (const auto& [baud, change] : command.changeByBaud) {
      const double rate = *change->earlierRate;
      if (!(rate > 0) || !std::isfinite(rate) || baud == 0) continue;
      if (!points.empty()) points += ' ';
      points += px(layout.x.at(baud)) + "," + px(layout.y.at(rate));
    }
    if (points.empty()) continue;
    out += "<polyline class=\"earlier " + colourClass(command.number) + "\" data-command=\"" +
           std::to_string(command.number) + "\" points=\"" + points + "\"/>\n";
  }
  return out + "</g>\n";
}

std::string legend(const Layout& layout) {
  std::string out = "<g class=\"legend\">\n";
  for (const LegendEntry& e : layout.legend) {
    const double x = e.x, y = e.y;
    const std::string shown = shortenedMarkup(e.text, layout.legendColumns);
    switch (e.kind) {
      case LegendEntry::Command: out += "<g class=\"entry " + colourClass(e.number) + "\">"; break;
      case LegendEntry::Limit: out += "<g class=\"entry limit-key\">"; break;
      case LegendEntry::Earlier: out += "<g class=\"entry earlier-key\">"; break;
    }
    if (shown != escapeMarkup(e.text)) out += "<title>" + escapeMarkup(e.text) + "</title>";
    switch (e.kind) {
      case LegendEntry::Limit:
        out += "<rect class=\"limit-band\" x=\"" + px(x) + "\" y=\"" + px(y - 6) +
               "\" width=\"22\" height=\"12\"/>";
        out += "<line class=\"limit-edge\" x1=\"" + px(x) + "\" y1=\"" + px(y - 6) + "\" x2=\"" +
               px(x + 22) + "\" y2=\"" + px(y - 6) + "\"/>";
        break;
      case LegendEntry::Earlier:
        out += "<line class=\"earlier\" x1=\"" + px(x) + "\" y1=\"" + px(y) + "\" x2=\"" +
               px(x + 22) + "\" y2=\"" + px(y) + "\"/>";
        break;
      case LegendEntry::Command:
        out += "<line class=\"series\" x1=\"" + px(x) + "\" y1=\"" + px(y) + "\" x2=\"" +
               px(x + 22) + "\" y2=\"" + px(y) + "\"/>";
        out += marker(e.number, x + 11, y);
        break;
    }
    out += "<text class=\"label\" x=\"" + px(x + 30) + "\" y=\"" + px(y) + "\" dy=\"0.35em\">" +
           shown + "</text></g>\n";
  }
  return out + "</g>\n";
}

}  // namespace

std::string chartSvg(const ReportPass& pass) {
  const Layout layout = layOut(pass);
  const std::string id = std::string("chart-") + passId(pass.checksum);
  const std::string title = std::string("Exchange rate against baud, ") + passName(pass.checksum);
  std::string svg = "<svg class=\"chart\" id=\"" + id +
                    "\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + px(kSvgWidth) + " " +
                    px(layout.height) + "\" width=\"" + px(kSvgWidth) + "\" height=\"" +
                    px(layout.height) + "\" role=\"img\" aria-labelledby=\"" + id + "-title\">\n";
  svg += "<title id=\"" + id + "-title\">" + escapeMarkup(title) + "</title>\n";
  svg += frame(layout) + rateAxis(layout) + baudAxis(layout) + limitBand(layout) +
         earlierLines(layout, pass);
  for (const ReportCommand& command : pass.commands) svg += series(layout, command);
  return svg + sharedDashes(layout) + markers(layout, pass) + legend(layout) + "</svg>\n";
}

}  // namespace cadence
