// The index of a table's runs: report names two runs never share, the runs of the tables
// newest first with their changes, and a page that links only to the reports beside it.

#include "results/run_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "results/csv_reader.h"
#include "results/results_table.h"
#include "support/report_records.h"
#include "support/text.h"

namespace cadence::testing {
namespace {

TEST(RunIndexTest, ReportNamesAreSafeAndNeverShared) {
  struct Case {
    const char* start;
    std::size_t occurrence;
    const char* name;
  } cases[] = {
      {"2026-12-24T06:10:51.123+01:00", 1, "n7cadenc-2026-12-24T061051.123+0100.html"},
      {"2026-12-24T06:10:51+01:00", 1, "n7cadenc-2026-12-24T061051+0100.html"},
      {"2026-12-24T06:10:51+01:00", 2, "n7cadenc-2026-12-24T061051+0100-2.html"},
      {"2026-12-24T06:10:51-05:00", 1, "n7cadenc-2026-12-24T061051-0500.html"},
      {"2026-12-24T06:10:52+01:00", 1, "n7cadenc-2026-12-24T061052+0100.html"},
  };
  for (const Case& c : cases) EXPECT_EQ(reportFileName("n7cadenc", c.start, c.occurrence), c.name);
  EXPECT_EQ(indexFileName("n7cadenc"), "n7cadenc.html");
}

// A page written into memory.
class PageFile : public OutputFile {
 public:
  void write(std::string_view bytes) override { text += bytes; }
  void sync() override {}
  void close() override {}
  std::uint64_t length() override { return text.size(); }
  void cutBack(std::uint64_t length) override { text.resize(length); }
  std::string text;
};

struct RunIndexPageTest : ::testing::Test {
  // The runs table as three runs left it: one measured (its change kept in its row), one
  // that ended before its first window, and one that ended while the current run ran
  // (it started after it). A killed run (no row) is known from the window table.
  std::string runsTable;
  std::vector<RunFacts> unended;
  IndexEntry current;

  RunIndexPageTest() {
    RunFacts measured = reportFacts();
    measured.runStart = "2026-12-22T09:00:00.000+01:00";
    measured.host = "bench-a";
    measured.report = "n7cadenc-2026-12-22T090000.000+0100-2.html";
    measured.change = ChangeSummary{8, 3, -4.25, 12.5};
    RunFacts failed = reportFacts();
    failed.runStart = "2026-12-23T09:00:00.000+01:00";
    failed.ending = "fatal: Device not found in /tmp/fixture-devices/ttyS4";
    failed.settings = "type 12 <b>&amp;</b>";
    failed.change = ChangeSummary{};
    RunFacts overlapping = reportFacts();
    overlapping.runStart = "2026-12-24T06:10:52.000+01:00";
    overlapping.host = "bench-b";
    runsTable = runsTableHeader() + runsTableRow(measured) + runsTableRow(failed) +
                runsTableRow(overlapping);
    RunFacts killed;
    killed.runStart = "2026-12-23T02:30:00.000-05:00";
    killed.host = "bench-a";
    unended = {killed, measured};  // the measured run has its row by now
    current.facts = reportFacts();
    current.facts.runStart = "2026-12-24T06:10:51.000+01:00";
    current.facts.ending = "";
    current.report = "n7cadenc-2026-12-24T061051.000+0100.html";
    current.change = ChangeSummary{2, 0, 1.0, std::nullopt};
    current.current = true;
  }

  std::string page() {
    TextInput runs(runsTable);
    PageFile out;
    std::vector<std::string> problems;
    writeIndex(out, "n7cadenc", &runs, unended, current, problems);
    EXPECT_TRUE(problems.empty()) << problems.front();
    return out.text;
  }
};

TEST_F(RunIndexPageTest, EveryRunNewestFirstWithTheChangeItsRowKeeps) {
  const std::string text = page();
  std::vector<std::string> starts;
  for (std::size_t at = 0; (at = text.find("<td class=\"start\">", at)) != std::string::npos;) {
    at += 18;
    starts.push_back(text.substr(at, text.find('<', at) - at));
  }
  // 02:30 at -05:00 is 08:30 at +01:00: before the failed run, after the measured one. The
  // run that started after the current one and ended first is listed too.
  EXPECT_EQ(starts, (std::vector<std::string>{
                        "2026-12-24T06:10:52.000+01:00", "2026-12-24T06:10:51.000+01:00",
                        "2026-12-23T09:00:00.000+01:00", "2026-12-23T02:30:00.000-05:00",
                        "2026-12-22T09:00:00.000+01:00"}));
  EXPECT_EQ(count(text, "<td class=\"start\">2026-12-22T09:00:00.000+01:00"), 1);
  EXPECT_NE(text.find("median -4.2\u2009%, 3 of 8 windows beyond the noise; largest fall "
                      "-12.5\u2009%"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("5 runs, newest first"), std::string::npos);
  EXPECT_NE(text.find("<td>bench-b</td>"), std::string::npos);
}

TEST_F(RunIndexPageTest, ThePageLinksEachReportAndNothingOutside) {
  const std::string text = page();
  for (const char* report :
       {"n7cadenc-2026-12-22T090000.000+0100-2.html", "n7cadenc-2026-12-23T023000.000-0500.html",
        "n7cadenc-2026-12-24T061051.000+0100.html"})
    EXPECT_EQ(count(text, std::string("<a href=\"") + report + "\">"), 1) << report;
  EXPECT_EQ(count(text, " href="), 5);
  for (const char* outside : {" src=", "url(", "@import", "http:", "https:", "<script"})
    EXPECT_EQ(text.find(outside), std::string::npos) << outside;
  EXPECT_NE(text.find("content=\"default-src 'none'; style-src 'unsafe-inline'\""),
            std::string::npos);
  EXPECT_NE(text.find("type 12 &lt;b&gt;&amp;amp;&lt;/b&gt;"), std::string::npos);
  EXPECT_NE(text.find("<td>under way</td>"), std::string::npos);
  EXPECT_NE(text.find("not recorded (the run did not end in order)"), std::string::npos);
  EXPECT_NE(text.find("<td class=\"change none\">no earlier run</td>"), std::string::npos);
}

TEST(RunIndexLinkTest, AFileNameThatIsNoPlainLinkIsEncoded) {
  IndexEntry e;
  e.facts = reportFacts();
  e.report = "my run#1 50%.html";
  EXPECT_NE(indexRow(e).find("<a href=\"my%20run%231%2050%25.html\">my run#1 50%.html</a>"),
            std::string::npos);
}

}  // namespace
}  // namespace cadence::testing
