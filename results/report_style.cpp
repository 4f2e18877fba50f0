/*
 * Holds the report's look as one string of CSS. A fixed sheet comes first and sets the page, table
 * and chart rules through custom properties; behind it come generated rules, one per command
 * colour, for the light, dark and printed page. Elsewhere an element needs just the class from
 * colourClass, and whatever it draws in currentColor follows the scheme. The number of colours
 * ties the two halves together, since the class names and the generated rules both count up to it.
 */
#include "results/report_style.h"

namespace cadence {

namespace {

// The colour of a command: twelve that read on a light and on a dark ground (the
// catalogue has at most twelve entries a pass; more take the colours again).
constexpr std::size_t kColours = 12;
// Entry i here and entry i of the dark list belong to the same class, so a command keeps its place
// in both schemes. Both lists need kColours entries: a missing one would be a null pointer, which
// colourStyle cannot append to a string.
constexpr const char* kLightColours[kColours] = {"#1f5fd1", "#c62828", "#1b8a3a", "#8e3fc9",
                                                 "#d35400", "#00838f", "#b0306a", "#5c7a0f",
                                                 "#4b4fd6", "#8d6200", "#00796b", "#4a5563"};
// The lighter counterparts, for dark backgrounds; the printed page uses the other list.
constexpr const char* kDarkColours[kColours] = {"#6ea8ff", "#ff7b72", "#56d364", "#d2a8ff",
                                                "#ffa657", "#39c5cf", "#ff85b8", "#b5d65a",
                                                "#a5a8ff", "#e3b341", "#4fd1b5", "#c9d1d9"};

// The rules below name colours through var(), so the dark and print blocks mostly just redefine
// the properties. The order matters: the print block stands last and sets its properties with the
// same specificity as the dark one, so its values win if both media queries match. A new colour
// property needs a value in the dark and print blocks too, unless the light one suits them. Chart
// lines, dots and key marks use currentColor and so take the colour class of their element, while
// the u0 to u3 pairs set background and text together to keep the cells readable.
constexpr const char* kStyle = R"(:root {
  color-scheme: light dark;
  --bg: #ffffff; --fg: #1c2128; --muted: #57606a; --rule: #d0d7de; --panel: #f6f8fa;
  --plot: #ffffff; --grid: #d8dee4; --grid-minor: #eef1f4; --axis: #57606a;
  --band: rgba(110, 119, 129, 0.16); --edge: #6e7781;
  --notice-bg: #fff8c5; --notice-fg: #3b2e00; --notice-rule: #d4a72c;
  --u0: #f2f4f7; --u0-fg: #4a525c; --u1: #dbe9fb; --u1-fg: #10243e;
  --u2: #9ec5f4; --u2-fg: #0b1d33; --u3: #3f86e0; --u3-fg: #ffffff;
  --fall: #b42318; --rise: #1a7f37;
}
@media (prefers-color-scheme: dark) {
  :root {
    --bg: #0f1216; --fg: #e6edf3; --muted: #9aa5b1; --rule: #30363d; --panel: #161b22;
    --plot: #12161b; --grid: #2d333b; --grid-minor: #1c2128; --axis: #9aa5b1;
    --band: rgba(150, 160, 170, 0.16); --edge: #8b949e;
    --notice-bg: #3a2f0b; --notice-fg: #f8e3a1; --notice-rule: #9e7a1a;
    --u0: #1c2128; --u0-fg: #9aa5b1; --u1: #173356; --u1-fg: #dbe9fb;
    --u2: #1f5494; --u2-fg: #f0f6fc; --u3: #3b82f6; --u3-fg: #ffffff;
    --fall: #ff7b72; --rise: #56d364;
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
td.change { white-space: nowrap; color: var(--muted); }
td.start { white-space: nowrap; }
table.runs td.settings { min-width: 18em; }
table.runs td.change { white-space: normal; min-width: 14em; }
table.runs td.flagged.fall { color: var(--fall); font-weight: 600; }
td.change.flagged { font-weight: 600; }
td.change.fall { color: var(--fall); }
td.change.rise { color: var(--rise); }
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
svg.chart .dot.open { fill: var(--plot); stroke: currentColor; stroke-width: 1.6; }
svg.chart .share { fill: none; stroke: currentColor; stroke-width: 2.4; stroke-linecap: butt; }
svg.chart .earlier { fill: none; stroke: currentColor; stroke-width: 5; stroke-opacity: 0.25;
    stroke-linejoin: round; stroke-linecap: round; }
svg.chart .earlier-key { color: var(--muted); }
figcaption { color: var(--muted); font-size: 0.9em; margin-top: 4px; }
@media print {
  :root {
    --bg: #ffffff; --fg: #000000; --muted: #444c56; --rule: #b7bec6; --plot: #ffffff;
    --grid: #c9d1d9; --grid-minor: #e6e9ed; --axis: #444c56; --band: rgba(110, 119, 129, 0.18);
    --edge: #57606a; --notice-bg: #ffffff; --notice-fg: #000000; --notice-rule: #9e7a1a;
    --u0: #f2f4f7; --u0-fg: #333333; --u1: #dbe9fb; --u1-fg: #000000; --u2: #9ec5f4;
        --u2-fg: #000000;
    --u3: #3f86e0; --u3-fg: #ffffff; --fall: #b42318; --rise: #1a7f37;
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

// Writes one rule per colour and scheme; the first light one reads ".s0 { color: #1f5fd1; }". The
// three strings grow in the same loop, so no scheme can lack a class that another has.
std::string colourStyle() {
  std::string light, dark, print;
  for (std::size_t i = 0; i < kColours; ++i) {
    light += ".s" + std::to_string(i) + " { color: " + kLightColours[i] + "; }\n";
    dark += "  .s" + std::to_string(i) + " { color: " + kDarkColours[i] + "; }\n";
    print += "  .s" + std::to_string(i) + " { color: " + kLightColours[i] + "; }\n";
  }
  // The plain rules must come first and the print block last. All of them have the same
  // specificity, so the later matching rule wins: dark replaces light, and print brings the light
  // colours back even where the dark query matches too.
  return light + "@media (prefers-color-scheme: dark) {\n" + dark + "}\n@media print {\n" + print +
         "}\n";
}

}  // namespace

// Numbers start at 1, so 1 gives s0, 12 gives s11 and 13 gives s0 again. The subtraction is
// unsigned: a 0 would wrap to a huge number and still yield some class instead of failing.
std::string colourClass(std::size_t number) {
  return "s" + std::to_string((number - 1) % kColours);
}

// The generated colours share no selector with the fixed sheet, so appending them overrides
// nothing in it.
std::string reportStyle() { return kStyle + colourStyle(); }

}  // namespace cadence
