// The report page: its numbers and escapes as rows of cases, a fixed small run byte for
// byte against a golden file, and the structure of the charts and tables of a full run.
// How the page looks in a browser is checked by tests/browser/report_browser_check.cpp.

#include "results/html_report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <locale>
#include <map>
#include <regex>
#include <set>

#include "results/report_markup.h"
#include "results/report_tables.h"
#include "support/report_records.h"
#include "support/temp_dir.h"
#include "support/text.h"

namespace cadence::testing {
namespace {

// Runs the report code on fixture records and checks the HTML it returns as plain text. The number
// and escape functions are called directly, while the page tests cut a fragment out with section
// and between, then read coordinates back from it with points, polylines, attribute and baudTicks.
// Those helpers match exact tag text, with attributes in the order they are written, so a change
// of markup can fail a test whose figures are still right. Tests that need a record build their
// own and alter it before rendering. The global locale is process-wide, so the test that changes
// it puts it back.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A value that rounds to zero loses its minus sign: -0.004 at two decimals is 0.00, not -0.00.
// Digits are not grouped, and NaN and both infinities become an en dash, so no "nan" or "inf"
// reaches a table.
TEST(HtmlReportNumbers, FixedDecimals) {
  struct Case {
    double value;
    int decimals;
    const char* text;
  } cases[] = {
      {-0.004, 2, "0.00"}, {1234567.4, 0, "1234567"}, {kNaN, 2, "\u2013"},
      {kInf, 1, "\u2013"}, {-kInf, 1, "\u2013"},
  };
  for (const Case& c : cases) EXPECT_EQ(fixedDecimal(c.value, c.decimals), c.text) << c.value;
}

TEST(HtmlReportNumbers, UtilisationStepsFollowTheShownPercentage) {
  struct Case {
    double utilisation;
    int step;
  } cases[] = {
      {0, 0},      {0.4994, 0}, {0.4996, 1},  // 49.96 % is shown as 50.0 %, so it is coloured so
      {0.7994, 1}, {0.7996, 2}, {0.9494, 2}, {0.9496, 3}, {1.0, 3}, {1.3, 3}, {kNaN, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(utilisationStep(c.utilisation), c.step) << c.utilisation;

  // The cell text and its colour come from the same rounding.
  RunRecord r = smallReportRecord();
  // 94.996 % lies below the 95 limit but is shown as 95.0, so the cell must carry u3. Colouring by
  // the unrounded value would give u2 beside the text 95.0.
  r.windows[0].utilisation = 0.94996;
  const std::string page = renderReport(r);
  EXPECT_NE(page.find("<td class=\"u u3\">95.0\u2009%</td>"), std::string::npos);
}

// Valid UTF-8 passes through unchanged, while a control byte or a byte that is not valid UTF-8
// becomes \xHH with capital hex digits, byte by byte. A backslash is doubled, so that text which
// really contains \x01 as four characters cannot be mistaken for an escaped byte.
TEST(HtmlReportText, Escapes) {
  struct Case {
    const char* text;
    const char* markup;
  } cases[] = {
      {"<&\"'>", "&lt;&amp;&quot;&#39;&gt;"},
      {"SPAN CAL", "SPAN CAL"},
      {"a\tb\x01\x1F\x7F", "a\\x09b\\x01\\x1F\\x7F"},
      {"back\\slash", "back\\\\slash"},
      {"\xC2\xB5s \xC2\xB0"
       "C \xE2\x80\x93 \xF0\x9F\x94\x8C",
       "\xC2\xB5s \xC2\xB0"
       "C \xE2\x80\x93 \xF0\x9F\x94\x8C"},
      {"\xFF(\xC3", "\\xFF(\\xC3"},         // stray and cut-off bytes
      {"\xC0\xAF", "\\xC0\\xAF"},           // an overlong "/"
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},  // a surrogate
      {"\xC2\x85", "\\xC2\\x85"},           // a C1 control
  };
  for (const Case& c : cases) EXPECT_EQ(escapeMarkup(c.text), c.markup) << c.text;
  // The length is given because a string made from the bare literal would end at the NUL and never
  // test it.
  EXPECT_EQ(escapeMarkup(std::string("a\0b", 3)), "a\\x00b");
}

// The limit counts columns as displayed, not bytes of markup: &lt; takes one column, and the
// ellipsis takes one of those allowed. Ten letters at five columns therefore keep four and the
// ellipsis. The four two-byte letters at three columns keep two, cut between characters and not
// inside one.
TEST(HtmlReportText, ShortenedAtWholeCharacters) {
  struct Case {
    const char* text;
    std::size_t columns;
    const char* markup;
  } cases[] = {
      {"DATA %FS", 8, "DATA %FS"},
      {"ABCDEFGHIJ", 5, "ABCD\u2026"},
      {"AB<\x01"
       "CD",
       5, "AB&lt;\u2026"},            // the \x01 takes four columns: it goes whole
      {"AB<\x01", 7, "AB&lt;\\x01"},  // seven columns exactly: no cut
      {"\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F", 3, "\xC3\xA4\xC3\xB6\u2026"},
      {"", 3, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(shortenedMarkup(c.text, c.columns), c.markup) << c.text;
}

// ---------------------------------------------------------------------------------------

std::string goldenPath() {
  // This lies in the source tree, so update mode overwrites the file that is kept with the tests,
  // not a copy in the build directory.
  return std::string(CADENCE_SOURCE_DIR) + "/tests/results/golden/html_report_small.html";
}

// Set CADENCE_UPDATE_GOLDEN=1 to write the golden file anew after a wanted change, and
// look at the page in a browser before committing it. The small run is set beside an
// earlier one whose module took 1 ms longer over the data command.
TEST(HtmlReportGolden, SmallRunByteForByte) {
  const RunRecord record = smallReportRecord();
  const std::string page = renderReport(
      record,
      changesAgainst(earlierRunOf(record, "2026-12-23T18:02:11+01:00", 1.0, "DATA"), record));
  // Only the exact value 1 switches to writing; a variable set to 0 or left empty still compares.
  // The test then ends as skipped, not passed, since nothing was compared.
  if (const char* update = std::getenv("CADENCE_UPDATE_GOLDEN");
      update && std::string(update) == "1") {
    std::ofstream(goldenPath(), std::ios::binary | std::ios::trunc) << page;
    GTEST_SKIP() << "golden file written: " << goldenPath();
  }
  const std::string golden = readFile(goldenPath());
  // An empty string is taken to mean that the file is missing, so a golden file with no content
  // fails here as well.
  ASSERT_FALSE(golden.empty()) << "missing " << goldenPath();
  // Comparing by hand keeps a failure from printing two whole pages; the message below gives the
  // first differing line and a file to compare instead.
  if (page == golden) return;
  std::size_t line = 1, at = 0;
  while (at < page.size() && at < golden.size() && page[at] == golden[at])
    line += page[at++] == '\n';
  const std::string actual = std::string(CADENCE_BINARY_DIR) + "/html_report_small.actual.html";
  // Binary mode keeps the line ends as rendered, so a comparison with the golden file shows real
  // differences only.
  std::ofstream(actual, std::ios::binary | std::ios::trunc) << page;
  FAIL() << "the report differs from " << goldenPath() << " from line " << line
         << "; it is written to " << actual;
}

// Streams take the global locale when they are constructed, so a number written through a stream
// without a locale of its own would change here. The full record is used because it has many more
// figures than the small one.
TEST(HtmlReportGolden, SameBytesWhateverTheLocale) {
  const std::string before = renderReport(fullReportRecord());
  // A locale that writes a decimal comma and groups thousands must change nothing.
  struct CommaPunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The string holds the byte value 3, not the digit: groups of three digits, with the last size
    // repeated for the rest of the number.
    std::string do_grouping() const override { return "\3"; }
  };
  // The new locale owns the facet and deletes it with its last reference, so the bare new needs no
  // delete. The call returns the locale that was in force, which is kept to be restored.
  const std::locale previous =
      std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
  const std::string after = renderReport(fullReportRecord());
  // Restored before the expectation, so that the failure message and later tests in this process
  // run under the usual locale.
  std::locale::global(previous);
  EXPECT_EQ(before, after);
}

// ---------------------------------------------------------------------------------------

// The text of one pass's section of the page.
std::string section(const std::string& page, const std::string& pass) {
  // Returns the section from its opening tag up to, but without, its closing tag. A pass that the
  // page leaves out gives an empty string, which tests use to check that it is absent.
  const std::size_t start = page.find("<section class=\"pass\" id=\"pass-" + pass + "\">");
  if (start == std::string::npos) return "";
  return page.substr(start, page.find("</section>", start) - start);
}

// The result starts with the opening text itself and stops before the closing text: "<p>a</p>" cut
// from <p> to </p> gives "<p>a". Keeping the opening tag lets attribute read values from it. Only
// the first match counts, and an empty string means that the opening text was not found. If the
// closing text is not found, the rest of the text is returned.
std::string between(const std::string& text, const std::string& open, const std::string& close) {
  const std::size_t start = text.find(open);
  if (start == std::string::npos) return "";
  return text.substr(start, text.find(close, start) - start);
}

// A position in SVG units, where y grows downwards, so a higher rate has a smaller y.
struct Point {
  double x, y;
};

// Reads pairs as the points attribute holds them, split at white space and then at the comma:
// "10,20 30,40" gives two points. A number that cannot be read makes stod throw, which fails the
// test.
std::vector<Point> points(const std::string& list) {
  std::vector<Point> out;
  std::stringstream in(list);
  for (std::string pair; in >> pair;) {
    const std::size_t comma = pair.find(',');
    out.push_back({std::stod(pair.substr(0, comma)), std::stod(pair.substr(comma + 1))});
  }
  return out;
}

// The point lists of every <polyline class="cls"> in `svg`.
std::vector<std::vector<Point>> polylines(const std::string& svg, const std::string& cls) {
  std::vector<std::vector<Point>> out;
  // The class must be the whole attribute value, so "series" does not pick up a line of class
  // "earlier s0". The name goes into the pattern as it stands and must not contain regex
  // characters. The regex needs a name of its own because the iterator keeps a pointer to it.
  const std::regex line("<polyline class=\"" + cls + "\" points=\"([^\"]*)\"");
  for (std::sregex_iterator it(svg.begin(), svg.end(), line), end; it != end; ++it)
    out.push_back(points((*it)[1]));
  return out;
}

// The leading space keeps the name x from matching the end of a longer name such as rx. The 3
// added to the name's length covers that space, the equals sign and the quote, and stod stops at
// the closing quote. The element must have the attribute, as no check is made for it.
double attribute(const std::string& element, const std::string& name) {
  const std::size_t at = element.find(" " + name + "=\"");
  return std::stod(element.substr(at + name.size() + 3));
}

TEST(HtmlReportStructure, OneLinePerCommandInsideTheFrameOfEachPass) {
  const RunRecord record = fullReportRecord();
  const std::string page = renderReport(record);
  for (const std::string pass : {"plain", "checksum"}) {
    SCOPED_TRACE(pass);
    const std::string svg = between(section(page, pass), "<svg", "</svg>");
    ASSERT_FALSE(svg.empty());
    const std::string frame = between(svg, "<rect class=\"frame\"", "/>");
    // The frame is read from the page rather than repeated here as constants, so the chart may
    // change its size without breaking the bounds below.
    const double left = attribute(frame, "x"), top = attribute(frame, "y");
    const double right = left + attribute(frame, "width"),
                 bottom = top + attribute(frame, "height");

    const auto series = polylines(svg, "series");
    ASSERT_EQ(series.size(), 6u);
    // The trailing s limits the count to the commands' legend entries; the entry for an earlier
    // run has the class "entry earlier-key" and does not match.
    EXPECT_EQ(count(svg, "<g class=\"entry s"), 6);
    for (std::size_t c = 0; c < series.size(); ++c) {
      // Seven bauds, but the cancelled checksum pass never measured the last command at 300.
      EXPECT_EQ(series[c].size(), pass == "checksum" && c == 5 ? 6u : 7u) << "command " << c + 1;
      for (std::size_t i = 0; i < series[c].size(); ++i) {
        const Point p = series[c][i];
        // Three units of margin on every side, so a point lying on the frame itself also fails.
        EXPECT_TRUE(p.x > left + 3 && p.x < right - 3 && p.y > top + 3 && p.y < bottom - 3)
            << p.x << "," << p.y;
        if (i > 0) {
          // The full record begins with a window at 19200 baud, so the chart has to sort the
          // points and cannot draw them in the order of the record.
          EXPECT_GT(p.x, series[c][i - 1].x);  // from the lowest baud up
        }
      }
    }
    // The line limit: a band between its highest and lowest edge, both inside the frame and
    // above every command's line (the rates never exceed it here).
    const auto edges = polylines(svg, "limit-edge");
    // The first edge drawn is taken as the upper one in the comparison below, so the order in
    // which the chart writes the two edges matters.
    ASSERT_EQ(edges.size(), 2u);
    EXPECT_EQ(count(svg, "<polygon class=\"limit-band\""), 1);
    for (const auto& edge : edges) {
      ASSERT_EQ(edge.size(), 7u);
      for (const Point p : edge)
        EXPECT_TRUE(p.x > left && p.x < right && p.y > top && p.y < bottom);
    }
    for (const auto& line : series)
      for (const Point p : line) {
        // Exact equality works because the points of one baud are expected to carry the same
        // printed x, which parses to the same double on both lines.
        const auto above =
            std::find_if(edges[0].begin(), edges[0].end(), [&](Point e) { return e.x == p.x; });
        // Stops the test here, since the next line would otherwise dereference the end iterator.
        ASSERT_NE(above, edges[0].end());
        // The 0.1 allows for coordinates that were rounded when written, where a rate comes very
        // close to its limit.
        EXPECT_LE(above->y, p.y + 0.1);  // smaller y is higher
      }
  }
}

TEST(HtmlReportStructure, TablesHoldACellPerCommandAndBaudAndARowPerWindow) {
  const RunRecord record = fullReportRecord();
  const std::string page = renderReport(record);
  for (const std::string pass : {"plain", "checksum"}) {
    SCOPED_TRACE(pass);
    const std::string s = section(page, pass);
    const std::string utilisation = between(s, "<table class=\"utilisation\"", "</table>");
    EXPECT_EQ(count(between(utilisation, "<tbody>", "</tbody>"), "<tr>"), 6);
    // Six commands at seven bauds make 42 cells. The checksum pass lacks one window, which leaves
    // 41 coloured cells and one of class "u none", so the grid keeps its shape. The pattern "u u"
    // matches u0 to u3 but not "u none".
    EXPECT_EQ(count(utilisation, "<td class=\"u u"), pass == "checksum" ? 41 : 42);
    EXPECT_EQ(count(utilisation, "<td class=\"u none\">"), pass == "checksum" ? 1 : 0);
    // The angle brackets make the match cover the whole cell text, so each baud is counted once,
    // as a heading.
    for (const char* baud : {">300<", ">1200<", ">19200<"})
      EXPECT_EQ(count(utilisation, baud), 1) << baud;

    const std::string windows = between(s, "<table class=\"windows\"", "</table>");
    // Searched without the closing bracket, so that rows with class "step" are counted along with
    // the plain ones. There is no row for the window that was not measured.
    EXPECT_EQ(count(between(windows, "<tbody>", "</tbody>"), "<tr"), pass == "checksum" ? 41 : 42);
    EXPECT_EQ(count(windows, "<tr class=\"step\">"),
              6);  // a rule above each baud step but the first
  }
  // The window figures as the record holds them: rate, limit, the exchange times, turnaround.
  const WindowRecord& w = record.windows.front();
  // The first row at 19200 baud has to be the record's first window, so this also relies on the
  // table keeping the order of the record. The row is cut from its baud cell onwards.
  const std::string row =
      between(section(page, "plain"), "<td class=\"num baud\">19200</td>", "</tr>");
  // Each figure is looked for separately, so this shows that it is in the row but not in which
  // column.
  for (const std::string& figure :
       {fixedDecimal(w.rate, 1), fixedDecimal(w.lineLimit, 1), std::to_string(w.latency.count),
        fixedDecimal(w.latency.minMs, 2), fixedDecimal(w.latency.p50Ms, 2),
        fixedDecimal(w.latency.p90Ms, 2), fixedDecimal(w.latency.p99Ms, 2),
        fixedDecimal(w.latency.maxMs, 2), fixedDecimal(w.lineTimeMs, 2),
        fixedDecimal(w.turnaroundP50Ms, 2), std::string("0/0/1/0")})
    EXPECT_NE(row.find("<td class=\"num\">" + figure + "</td>"), std::string::npos)
        << figure << " in " << row;
}

TEST(HtmlReportStructure, CommandsAreTheirPlaceInTheBaudStepNotTheirLabel) {
  RunRecord r;
  r.facts = reportFacts();
  for (const unsigned baud : {19200u, 9600u}) {
    r.windows.push_back(reportWindow(false, baud, "DATA", "#00", 8, 2.0));
    r.windows.push_back(reportWindow(false, baud, "DATA", "#00", 8, 2.0));
  }
  const std::string page = renderReport(r);
  EXPECT_EQ(count(page, "<polyline class=\"series\""), 2);
  EXPECT_NE(page.find(">1 DATA</text>"), std::string::npos);
  EXPECT_NE(page.find(">2 DATA</text>"), std::string::npos);
  // Both commands have the same limit: one edge, no band.
  EXPECT_EQ(count(page, "<polyline class=\"limit-edge\""), 1);
  EXPECT_EQ(count(page, "<polygon class=\"limit-band\""), 0);
  // None of these windows belongs to the checksum pass, so its section is left out altogether
  // rather than shown empty.
  EXPECT_TRUE(section(page, "checksum").empty());
}

TEST(HtmlReportStructure, OutsideTextNeverBecomesMarkup) {
  RunRecord r = smallReportRecord();
  // Combines a tag, an ampersand, both kinds of quote and two control bytes, the second starting a
  // terminal sequence, so that one string covers text and attribute positions alike.
  const std::string hostile = "<script>alert(1)</script>&\"'\x01\x1B[2J";
  for (WindowRecord& w : r.windows) {
    w.label = hostile;
    w.command = hostile;
  }
  r.facts.settings = r.facts.moduleType = r.facts.ending = r.facts.adapter.driver = hostile;
  r.facts.adapter.lowLatencyRefusal = r.facts.adapter.realPath = hostile;
  const std::string page = renderReport(r);
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find('\x01'), std::string::npos);
  EXPECT_EQ(page.find('\x1B'), std::string::npos);
  const std::string shown = "&lt;script&gt;alert(1)&lt;/script&gt;&amp;&quot;&#39;\\x01\\x1B[2J";
  // Without this, a page that simply dropped the text would pass the checks above. It is a lower
  // bound, so showing a label in one more place does not break the test.
  EXPECT_GE(count(page, shown), 10);
  // Nothing to fetch and nothing to run, and a policy that says so.
  for (const char* outside : {" src=", " href=", "url(", "@import", "https:"})
    EXPECT_EQ(page.find(outside), std::string::npos) << outside;
  EXPECT_NE(page.find("content=\"default-src 'none'; style-src 'unsafe-inline'\""),
            std::string::npos);
}

TEST(HtmlReportStructure, LongLabelsAreCutInTheLegendButWholeInTheTables) {
  RunRecord r = smallReportRecord();
  const std::string longLabel = "READ CONFIGURATION OF ALL INPUT CHANNELS AT ONCE";
  // Only the second command gets the long label, which is why the legend entry below starts with
  // 2.
  for (WindowRecord& w : r.windows)
    if (w.label == "DATA %FS") w.label = longLabel;
  const std::string page = renderReport(r);
  const std::string legend = between(section(page, "plain"), "<g class=\"legend\">", "</svg>");
  EXPECT_NE(legend.find(">2 READ CONFIGURATION OF ALL\u2026</text>"), std::string::npos) << legend;
  // An SVG title is shown when the pointer rests on the entry, so the full label can still be read
  // where the visible text is cut.
  EXPECT_NE(legend.find("<title>2 " + longLabel + "</title>"), std::string::npos);
  EXPECT_NE(
      between(section(page, "plain"), "<table class=\"utilisation\"", "</table>").find(longLabel),
      std::string::npos);
}

TEST(HtmlReportStructure, RateTicksStayApart) {
  // Over many decades only the decades are labelled; over few, 2 and 5 as well.
  const auto tickYs = [](const std::string& page) {
    std::vector<double> ys;
    const std::string svg = between(section(page, "plain"), "<g class=\"axis rate-axis\">", "</g>");
    const std::regex tick("<text class=\"tick\" x=\"[0-9.]+\" y=\"([0-9.]+)\"");
    for (std::sregex_iterator it(svg.begin(), svg.end(), tick), end; it != end; ++it)
      ys.push_back(std::stod((*it)[1]));
    return ys;
  };
  RunRecord narrow = smallReportRecord();
  const std::vector<double> few = tickYs(renderReport(narrow));
  RunRecord wide = smallReportRecord();
  // One rate near the bottom and one limit near the top stretch the axis over eight decades. Their
  // ends included, 0.001 to 100000 are nine powers of ten, hence the nine ticks expected.
  wide.windows[0].rate = 0.002f;
  wide.windows[1].lineLimit = 90000;
  const std::vector<double> many = tickYs(renderReport(wide));
  // The only power of ten between 50 and 300 is 100, so more than three ticks shows that steps
  // within the decade are labelled too.
  EXPECT_GT(few.size(), 3u);
  EXPECT_EQ(many.size(), 9u);  // 0.001 to 100000
  // The axis spans the rates and limits shown (53 to 284 a second here), not whole decades.
  const std::string axis =
      between(section(renderReport(narrow), "plain"), "<g class=\"axis rate-axis\">", "</g>");
  // The bracket on each side of the number makes the match exact; otherwise the search for 10
  // below would be satisfied by 100.
  EXPECT_NE(axis.find("text-anchor=\"end\">50</text>"), std::string::npos) << axis;
  EXPECT_NE(axis.find("text-anchor=\"end\">300</text>"), std::string::npos) << axis;
  EXPECT_EQ(axis.find("text-anchor=\"end\">10</text>"), std::string::npos) << axis;
  EXPECT_EQ(axis.find("text-anchor=\"end\">1000</text>"), std::string::npos) << axis;
  // Subtracting in this order also checks the direction: ticks running downwards would give
  // negative distances. Sixteen units keep neighbouring labels from running into each other.
  for (const auto& ys : {few, many})
    for (std::size_t i = 1; i < ys.size(); ++i) EXPECT_GE(ys[i - 1] - ys[i], 16.0);
}

TEST(HtmlReportFacts, RunAndAdapterFacts) {
  RunRecord r = smallReportRecord();
  const std::string page = renderReport(r);
  const std::string facts = between(page, "<table class=\"facts\">", "</table>");
  for (const char* fact :
       {"<th scope=\"row\">Module type</th><td>12</td>",
        "<td>COM2, 2 s windows, 7 baud steps, checksums on</td>",
        "<td><code>/dev/serial/by-id/usb-adapter-if00-port0</code></td>",
        "<td><code>/tmp/fixture-devices/ttyUSB0</code></td>", "<td>usbserial_generic</td>",
        "<td>16 ms</td>", "<td>refused: not supported by the driver</td>",
        "<th scope=\"row\">Baud read back (first window)</th><td>9600</td>",
        "<td>kept by the driver</td>", "<td>2026-12-24T06:10:51+01:00</td>",
        "<th scope=\"row\">Run ended</th><td>completed</td>"})
    EXPECT_NE(facts.find(fact), std::string::npos) << fact;

  // Which bench made the run: its host, the port's stable name, the end and the duration.
  r.facts.host = "bench-3";
  r.facts.adapter.byIdLink = "/dev/serial/by-id/usb-FTDI_FT232R_A1B2C3D4-if00-port0";
  // With an end time the row "Run ended" shows the time and the ending joined by a middle dot;
  // without one, as in the first page, it shows the ending alone.
  r.facts.runEnd = "2026-12-24T06:12:01.500+01:00";
  r.facts.durationSeconds = 70.5;
  const std::string bench = between(renderReport(r), "<table class=\"facts\">", "</table>");
  for (const char* fact :
       {"<th scope=\"row\">Bench (host)</th><td>bench-3</td>",
        "<td><code>/dev/serial/by-id/usb-FTDI_FT232R_A1B2C3D4-if00-port0</code></td>",
        "<th scope=\"row\">Run ended</th><td>2026-12-24T06:12:01.500+01:00 \u00b7 completed</td>",
        "<th scope=\"row\">Duration</th><td>70.5\u2009s</td>"})
    EXPECT_NE(bench.find(fact), std::string::npos) << fact << "\n" << bench;
  EXPECT_NE(renderReport(r).find("Run started 2026-12-24T06:10:51+01:00 on bench-3"),
            std::string::npos);

  // Puts every adapter field back to its default, so that the page has to word each missing fact
  // instead of leaving its cell empty.
  r.facts.adapter = AdapterFacts{};
  r.facts.adapter.device = "/tmp/fixture-devices/ttyS4";
  const std::string bare = between(renderReport(r), "<table class=\"facts\">", "</table>");
  for (const char* fact :
       {"<td>unknown</td>", "<td>\u2013 (none read)</td>", "<td>not asked for</td>",
        "<th scope=\"row\">Baud read back (first window)</th><td>\u2013</td>",
        "<td>not kept by the driver</td>"})
    EXPECT_NE(bare.find(fact), std::string::npos) << fact;
  EXPECT_EQ(bare.find("Data file not opened"), std::string::npos);

  // The data drive's failures, escaped, where the run had any.
  r.facts.driveFailures = {"Disk not ready in a:n7cadenc.dat", "Not a regular file (a <FIFO>)"};
  EXPECT_NE(renderReport(r).find("<th scope=\"row\">Data file not opened</th><td>Disk not ready "
                                 "in a:n7cadenc.dat; Not a regular file (a &lt;FIFO&gt;)</td>"),
            std::string::npos);
}

// The text of the longer reply has 7 characters, yet a trigger of 8 gives no notice, so the length
// compared counts more than the characters kept in the record. "!00" stays below 8 and gives one.
// A trigger of 1 cannot hold back any reply, and an unknown trigger gives no notice.
TEST(HtmlReportFacts, ReceiveTriggerNoticeOnlyWhereAReplyIsShorterThanTheTrigger) {
  struct Case {
    std::optional<int> trigger;
    std::string reply;  // every window's last reply
    bool notice;
  } cases[] = {
      {8, "!00", true}, {8, "!0012AB", false}, {1, "!00", false}, {std::nullopt, "!00", false}};
  for (const Case& c : cases) {
    RunRecord r = smallReportRecord();
    // The small record describes an adapter with a latency timer of 16 ms; clearing it turns the
    // fixture into a port that has a receive trigger instead.
    r.facts.adapter.latencyTimerMs.reset();
    r.facts.adapter.realPath = "/tmp/fixture-devices/ttyS1";
    // The port's own trigger before the run, as opposed to the one in force during it, set on the
    // next line. The facts table shows both when the run lowered it.
    r.facts.adapter.receiveTriggerOwnBytes = 8;
    r.facts.adapter.receiveTriggerBytes = c.trigger;
    r.facts.adapter.receiveTriggerFix = "To lower it: echo 1 > /sys/class/tty/ttyS1/rx_trig_bytes";
    for (WindowRecord& w : r.windows) w.lastReply = c.reply;
    const std::string page = renderReport(r);
    EXPECT_EQ(page.find("Short replies wait in the UART") != std::string::npos, c.notice)
        << c.trigger.value_or(-1) << " " << c.reply;
    if (c.notice) {
      EXPECT_NE(page.find("echo 1 &gt; /sys/class/tty/ttyS1/rx_trig_bytes"), std::string::npos);
    }
    const std::string facts = between(page, "<table class=\"facts\">", "</table>");
    if (c.trigger == 1) {
      EXPECT_NE(facts.find("<td>1 byte during the run (8 bytes before)</td>"), std::string::npos)
          << facts;
    }
  }
}

// A timer of 2 ms is the smallest that gives the notice; 1, 0 and a timer that could not be read
// give none.
TEST(HtmlReportFacts, LatencyTimerNoticeOnlyAboveOneMillisecond) {
  struct Case {
    std::optional<int> timerMs;
    bool notice;
  } cases[] = {{16, true}, {2, true}, {1, false}, {0, false}, {std::nullopt, false}};
  for (const Case& c : cases) {
    RunRecord r = smallReportRecord();
    r.facts.adapter.latencyTimerMs = c.timerMs;
    const std::string page = renderReport(r);
    EXPECT_EQ(page.find("class=\"notice\"") != std::string::npos, c.notice)
        << c.timerMs.value_or(-1);
    if (c.timerMs == 16) {
      EXPECT_NE(page.find("latency timer is 16\u2009ms"), std::string::npos);
      // One reply per timer period gives 1000 / 16 = 62.5 exchanges a second, shown rounded down
      // to 62.
      EXPECT_NE(page.find("at most about 62 exchanges per second"), std::string::npos);
      EXPECT_NE(page.find("/sys/bus/usb-serial/devices/ttyUSB0/latency_timer"), std::string::npos);
    }
  }
  // The command that lowers the timer is the adapter's; without one the notice names none.
  RunRecord r = smallReportRecord();
  r.facts.adapter.latencyTimerFix.clear();
  const std::string notice = between(renderReport(r), "<p class=\"notice\"", "</p>");
  EXPECT_NE(notice.find("whatever the baud."), std::string::npos) << notice;
  EXPECT_EQ(notice.find("<code>"), std::string::npos) << notice;
}

TEST(HtmlReportFacts, ARunWithoutWindows) {
  RunRecord r;
  r.facts = reportFacts();
  r.facts.ending = "fatal: the port could not be opened";
  const std::string page = renderReport(r);
  EXPECT_EQ(page.find("<svg"), std::string::npos);
  EXPECT_NE(page.find("No sampling window was measured."), std::string::npos);
  EXPECT_NE(page.find("<td>fatal: the port could not be opened</td>"), std::string::npos);
  // The closing tag and its newline are exactly eight characters, so this shows that the page is
  // complete although the charts and tables were left out.
  EXPECT_EQ(page.substr(page.size() - 8), "</html>\n");
}

// ---------------------------------------------------------------------------------------

// The x of each tick line of the baud axis, and its label where it has one.
std::vector<std::pair<double, std::string>> baudTicks(const std::string& svg) {
  // Works in two passes: the grid lines give the ticks, then each label is attached to the line at
  // the same x, within 0.05 for rounding. A tick without a label keeps an empty string, so it
  // shows up when the labels are compared.
  std::vector<std::pair<double, std::string>> ticks;
  const std::string axis = between(svg, "<g class=\"axis baud-axis\">", "</g>");
  const std::regex line("<line class=\"grid\" x1=\"([0-9.]+)\"");
  for (std::sregex_iterator it(axis.begin(), axis.end(), line), end; it != end; ++it)
    ticks.push_back({std::stod((*it)[1]), ""});
  const std::regex label("<text class=\"tick\" x=\"([0-9.]+)\"[^>]*>([0-9]+)</text>");
  for (std::sregex_iterator it(axis.begin(), axis.end(), label), end; it != end; ++it)
    for (auto& tick : ticks)
      if (std::fabs(tick.first - std::stod((*it)[1])) < 0.05) tick.second = (*it)[2];
  return ticks;
}

TEST(HtmlReportChart, TheBaudAxisSpansTheBaudsMeasuredWithATickAtEach) {
  struct Case {
    const char* what;
    RunRecord record;
    std::vector<std::string> ticks;
  };
  const Case cases[] = {
      {"two of seven", twoBaudReportRecord(), {"9600", "19200"}},
      {"all seven", fullReportRecord(), {"300", "600", "1200", "2400", "4800", "9600", "19200"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string svg = between(section(renderReport(c.record), "plain"), "<svg", "</svg>");
    const auto ticks = baudTicks(svg);
    std::vector<std::string> labels;
    for (const auto& t : ticks) labels.push_back(t.second);
    // Comparing the whole list checks the ascending order as well, and that there is no tick for a
    // baud that was not measured.
    EXPECT_EQ(labels, c.ticks);
    // The lines run from the first tick to the last, across the frame but for its margins.
    const std::string frame = between(svg, "<rect class=\"frame\"", "/>");
    const double width = attribute(frame, "width");
    // Guards against an axis still laid out for all seven bauds, where the two measured ones would
    // be squeezed into a small part of the width.
    EXPECT_GT(ticks.back().first - ticks.front().first, 0.9 * width);
    for (const auto& line : polylines(svg, "series")) {
      EXPECT_NEAR(line.front().x, ticks.front().first, 0.05);
      EXPECT_NEAR(line.back().x, ticks.back().first, 0.05);
    }
  }
  // One baud: its points in the middle, nothing undefined.
  RunRecord one = twoBaudReportRecord();
  // With a single baud the span from lowest to highest is zero, and a position scaled by it would
  // be 0 / 0, which is written as nan. Hence the search for that text in the page.
  std::erase_if(one.windows, [](const WindowRecord& w) { return w.baud != 9600; });
  const std::string page = renderReport(one);
  EXPECT_EQ(page.find("nan"), std::string::npos);
  EXPECT_EQ(baudTicks(between(page, "<svg", "</svg>")).size(), 1u);
}

TEST(HtmlReportChart, LinesThatLieOnOneAnotherAreDashedInTurns) {
  const std::string svg =
      between(section(renderReport(equalRatesReportRecord()), "plain"), "<svg", "</svg>");
  const std::string shared = between(svg, "<g class=\"shared\">", "</g>");
  // Each of the six commands dashes each of the six stretches between seven bauds, in a
  // slot of its own: the dash offsets of a stretch are all different.
  const std::regex dash(
      "<line class=\"share s([0-9]+)\" data-command=\"[0-9]+\" x1=\"([0-9.]+)\"[^>]*"
      "stroke-dasharray=\"7.0 35.0\" stroke-dashoffset=\"([0-9.]+)\"");
  // A stretch is known by the x at which it starts. Offsets go into a set, so two commands sharing
  // a slot would leave five entries instead of six.
  std::map<std::string, std::set<std::string>> offsetsByStretch;
  std::map<std::string, int> stretchesByCommand;
  for (std::sregex_iterator it(shared.begin(), shared.end(), dash), end; it != end; ++it) {
    offsetsByStretch[(*it)[2]].insert((*it)[3]);
    ++stretchesByCommand[(*it)[1]];
  }
  EXPECT_EQ(offsetsByStretch.size(), 6u);
  for (const auto& [x, offsets] : offsetsByStretch) EXPECT_EQ(offsets.size(), 6u) << x;
  EXPECT_EQ(stretchesByCommand.size(), 6u);
  for (const auto& [command, stretches] : stretchesByCommand) EXPECT_EQ(stretches, 6) << command;
  // And each command's markers have a shape of their own.
  std::set<std::string> shapes;
  // Uses the start of the legend as the end of the markers, so the legend has to follow them in
  // the page.
  const std::string markers = between(svg, "<g class=\"markers\">", "<g class=\"legend\">");
  // Captures only the first element in each command's group, its name and class, since that is
  // enough to tell one marker shape from another.
  const std::regex group(
      "<g class=\"s[0-9]+\" data-command=\"[0-9]+\"><([a-z]+ class=\"[a-z ]+\")");
  for (std::sregex_iterator it(markers.begin(), markers.end(), group), end; it != end; ++it) {
    const std::string first = (*it)[1];
    // A polygon's shape is in its points: told apart by the command's place.
    shapes.insert(first + (first.starts_with("polygon") ? std::to_string(shapes.size()) : ""));
  }
  EXPECT_EQ(shapes.size(), 6u);
}

TEST(HtmlReportComparison, EachWindowBesideTheEarlierRunsWithChangesFlaggedOutsideTheNoise) {
  const RunRecord record = smallReportRecord();
  const RunRecord earlier = earlierRunOf(record, "2026-12-23T18:02:11+01:00", 1.0, "DATA");
  const std::string page = renderReport(record, changesAgainst(earlier, record));
  const std::string windows =
      between(section(page, "plain"), "<table class=\"windows\"", "</table>");
  EXPECT_NE(windows.find("<th class=\"num\" rowspan=\"2\">Earlier&nbsp;/s</th>"
                         "<th class=\"num\" rowspan=\"2\">Rate&nbsp;/s</th>"
                         "<th class=\"num\" rowspan=\"2\">Change</th>"),
            std::string::npos);
  // SPAN CAL did not change; DATA %FS became faster by 1 ms an exchange.
  const WindowRecord &span = record.windows[0], &data = record.windows[3];  // 9600, 19200
  // The earlier run is read at the same index further down, so this makes sure that index 3 really
  // is the command whose time was changed.
  ASSERT_EQ(data.label, "DATA %FS");
  // Begins at the first cell with this command, so the rate cells that follow are those of the
  // record's first window.
  const std::string spanRow = between(windows, "<code>$012</code>", "</tr>");
  EXPECT_NE(
      spanRow.find("<td class=\"num\">" + fixedDecimal(span.rate, 1) + "</td><td class=\"num\">" +
                   fixedDecimal(span.rate, 1) + "</td><td class=\"num change\">0.0\u2009%</td>"),
      std::string::npos)
      << spanRow;
  // The change is relative to the earlier rate. If an exchange went from 10 ms to 9 ms, the rate
  // would rise from 100 to 111.1 a second, shown as +11.1 %. It is worked out in double, so that
  // the text matches at one decimal.
  const double percent = (static_cast<double>(data.rate) / earlier.windows[3].rate - 1) * 100;
  EXPECT_NE(windows.find("<td class=\"num change flagged rise\">+" + fixedDecimal(percent, 1) +
                         "\u2009%\u00a0\u25b2</td>"),
            std::string::npos)
      << windows;
  EXPECT_NE(page.find("Compared with the last comparable run (2026-12-23T18:02:11+01:00)"),
            std::string::npos);
  // The earlier run's lines, one per command, in its colour.
  const std::string svg = between(section(page, "plain"), "<svg", "</svg>");
  EXPECT_EQ(count(svg, "<polyline class=\"earlier s0\""), 1);
  EXPECT_EQ(count(svg, "<polyline class=\"earlier s1\""), 1);
  EXPECT_NE(svg.find("<g class=\"entry earlier-key\">"), std::string::npos);

  // Without an earlier run, none of it.
  const std::string alone = renderReport(record);
  for (const char* part :
       {"Earlier&nbsp;/s", "class=\"earlier", "Compared with", "class=\"num change"})
    EXPECT_EQ(alone.find(part), std::string::npos) << part;
}

}  // namespace
}  // namespace cadence::testing
