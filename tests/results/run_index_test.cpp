// The index of a table's runs: report names two runs never share, the runs of the tables
// newest first with their changes, and a page that links only to the reports beside it.

#include "results/run_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
      {"2026-12-24T06:10:51+01:00", 1, "n7cadenc-2026-12-24T061051+0100.html"},
      {"2026-12-24T06:10:51+01:00", 2, "n7cadenc-2026-12-24T061051+0100-2.html"},
      {"2026-12-24T06:10:51-05:00", 1, "n7cadenc-2026-12-24T061051-0500.html"},
      {"2026-12-24T06:10:52+01:00", 1, "n7cadenc-2026-12-24T061052+0100.html"},
  };
  for (const Case& c : cases) EXPECT_EQ(reportFileName("n7cadenc", c.start, c.occurrence), c.name);
  EXPECT_EQ(indexFileName("n7cadenc"), "n7cadenc.html");
}

struct RunIndexHistoryTest : ::testing::Test {
  // Three runs in the order of the tables: one measured, one that ended before its first
  // window, one killed (no ending) whose module answered 1 ms faster than the first's.
  std::vector<RunRecord> history;

  RunIndexHistoryTest() {
    RunRecord measured = earlierRunOf(smallReportRecord(), "2026-12-22T09:00:00+01:00", 1.0);
    RunRecord failed;
    failed.facts = reportFacts();
    failed.facts.runStart = "2026-12-23T09:00:00+01:00";
    failed.facts.ending = "fatal: Device not found in /tmp/fixture-devices/ttyS4";
    failed.facts.settings = "type 12 <b>&amp;</b>";
    RunRecord killed = earlierRunOf(smallReportRecord(), "2026-12-23T02:30:00-05:00", 0.0);
    killed.facts.ending = "";
    history = {measured, failed, killed};
  }
};

TEST_F(RunIndexHistoryTest, EveryRunNewestFirstWithItsChangeAgainstTheRunsBefore) {
  const std::vector<IndexEntry> entries = historyEntries("n7cadenc", history);
  std::vector<std::string> starts;
  for (const IndexEntry& e : entries) starts.push_back(e.facts.runStart);
  // 02:30 at -05:00 is 08:30 at +01:00: before the failed run, after the measured one.
  EXPECT_EQ(starts,
            (std::vector<std::string>{"2026-12-23T09:00:00+01:00", "2026-12-23T02:30:00-05:00",
                                      "2026-12-22T09:00:00+01:00"}));
  EXPECT_EQ(entries[1].report, "n7cadenc-2026-12-23T023000-0500.html");
  ASSERT_EQ(entries[1].changes.size(), history[2].windows.size());
  EXPECT_EQ(entries[1].changes[0].earlierRunStart, "2026-12-22T09:00:00+01:00");
  for (const WindowChange& c : entries[2].changes) EXPECT_FALSE(c.earlierRate);
}

TEST_F(RunIndexHistoryTest, ThePageLinksEachReportAndNothingOutside) {
  const std::vector<IndexEntry> entries = historyEntries("n7cadenc", history);
  RunRecord current = smallReportRecord();
  current.facts.ending = "";  // under way
  std::vector<std::string> rows = {
      indexRow({current.facts, reportFileName("n7cadenc", current.facts.runStart),
                compareWithHistory(history, current), true})};
  for (const IndexEntry& e : entries) rows.push_back(indexRow(e));
  const std::string page = renderIndex("n7cadenc", rows);

  for (const IndexEntry& e : entries)
    EXPECT_EQ(count(page, "<a href=\"" + e.report + "\">"), 1) << e.report;
  EXPECT_EQ(count(page, " href="), 4);
  for (const char* outside : {" src=", "url(", "@import", "http:", "https:", "<script"})
    EXPECT_EQ(page.find(outside), std::string::npos) << outside;
  EXPECT_NE(page.find("content=\"default-src 'none'; style-src 'unsafe-inline'\""),
            std::string::npos);
  EXPECT_NE(page.find("type 12 &lt;b&gt;&amp;amp;&lt;/b&gt;"), std::string::npos);
  EXPECT_NE(page.find("<td>under way</td>"), std::string::npos);
  EXPECT_NE(page.find("not recorded"), std::string::npos);
  EXPECT_NE(page.find("<td class=\"change none\">no earlier run</td>"), std::string::npos);
  // The killed run's module answered 1 ms faster than the measured run's: all 8 windows
  // rose, those where the line leaves room for it beyond the noise.
  const std::size_t at = page.find("<td class=\"start\">2026-12-23T02:30:00-05:00");
  ASSERT_NE(at, std::string::npos);
  const std::string killedRow = page.substr(at, page.find("</tr>", at) - at);
  EXPECT_NE(killedRow.find("of 8 windows beyond the noise"), std::string::npos) << killedRow;
  EXPECT_EQ(killedRow.find("largest fall"), std::string::npos) << killedRow;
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
