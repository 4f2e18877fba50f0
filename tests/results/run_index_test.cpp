// The index of a table's runs: report names two runs never share, the runs newest first
// from both tables, and a page that links only to the reports beside it.

#include "results/run_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "measure/report_records.h"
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

struct RunIndexPageTest : ::testing::Test {
  // Three past runs: one in both tables, one in the runs table only (it ended before its
  // first window), one in the window table only (killed); then the current one.
  PastRuns past;
  RunRecord current = smallReportRecord();
  std::vector<std::optional<WindowChange>> changes;

  RunIndexPageTest() {
    current.facts.ending = "";  // under way
    const RunRecord measured = earlierRunOf(smallReportRecord(), "2026-12-22T09:00:00+01:00", 1.0);
    RunFacts failed = reportFacts();
    failed.runStart = "2026-12-23T09:00:00+01:00";
    failed.ending = "fatal: Device not found in /tmp/fixture-devices/ttyS4";
    failed.settings = "type 12 <b>&amp;</b>";
    const RunRecord killed = earlierRunOf(smallReportRecord(), "2026-12-23T02:30:00-05:00", 0.0);
    past.runs = {measured.facts, failed};
    past.windows = measured.windows;
    past.windows.insert(past.windows.end(), killed.windows.begin(), killed.windows.end());
    changes = changesAgainstEarlier(past, current);
  }
  std::vector<IndexEntry> entries() {
    return indexEntries("n7cadenc", past, current, changes,
                        reportFileName("n7cadenc", current.facts.runStart, 1));
  }
};

TEST_F(RunIndexPageTest, EveryRunNewestFirstFromEitherTable) {
  const std::vector<IndexEntry> list = entries();
  std::vector<std::string> starts;
  for (const IndexEntry& e : list) starts.push_back(e.facts.runStart);
  // 02:30 at -05:00 is 08:30 at +01:00: before the failed run, after the measured one.
  EXPECT_EQ(starts,
            (std::vector<std::string>{"2026-12-24T06:10:51+01:00", "2026-12-23T09:00:00+01:00",
                                      "2026-12-23T02:30:00-05:00", "2026-12-22T09:00:00+01:00"}));
  EXPECT_TRUE(list[0].current);
  EXPECT_EQ(list[0].report, "n7cadenc-2026-12-24T061051+0100.html");
  EXPECT_EQ(list[2].report, "n7cadenc-2026-12-23T023000-0500.html");
  // The killed run is compared with the measured one, the current run with the killed one.
  EXPECT_EQ(list[2].changes.size(), current.windows.size());
  ASSERT_TRUE(list[2].changes[0]);
  EXPECT_EQ(list[2].changes[0]->earlierRunStart, "2026-12-22T09:00:00+01:00");
  ASSERT_TRUE(list[0].changes[0]);
  EXPECT_EQ(list[0].changes[0]->earlierRunStart, "2026-12-23T02:30:00-05:00");
  EXPECT_TRUE(list[1].changes.empty());
}

TEST_F(RunIndexPageTest, ThePageLinksEachReportAndNothingOutside) {
  const std::string page = renderIndex("n7cadenc", entries());
  for (const IndexEntry& e : entries())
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
  // The killed run was 1 ms a reply faster than the measured one: every window rose, and
  // the data command at 19200 beyond the noise.
  EXPECT_NE(page.find("of 8 windows beyond the noise"), std::string::npos) << page;
}

TEST(RunIndexLinkTest, AFileNameThatIsNoPlainLinkIsEncoded) {
  IndexEntry e;
  e.facts = reportFacts();
  e.report = "my run#1 50%.html";
  const std::string page = renderIndex("my run#1 50%", {e});
  EXPECT_NE(page.find("<a href=\"my%20run%231%2050%25.html\">my run#1 50%.html</a>"),
            std::string::npos);
}

}  // namespace
}  // namespace cadence::testing
