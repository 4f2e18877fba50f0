// The tables read back: RFC 4180 rows as cases, and the window and runs tables as the
// writers write them, with the rows a reader must leave out.

#include "results/table_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "measure/report_records.h"
#include "results/results_table.h"

namespace cadence::testing {
namespace {

using Rows = std::vector<std::vector<std::string>>;

TEST(TableReaderTest, CsvRows) {
  struct Case {
    const char* what;
    std::string text;
    Rows rows;
  };
  const Case cases[] = {
      {"plain", "a,b\r\n1,2\r\n", {{"a", "b"}, {"1", "2"}}},
      {"empty fields", ",x,\r\n", {{"", "x", ""}}},
      {"quoted comma and quote", "\"a,b\",\"say \"\"hi\"\"\"\r\n", {{"a,b", "say \"hi\""}}},
      {"line ends inside quotes", "\"two\r\nlines\",z\r\n", {{"two\r\nlines", "z"}}},
      {"LF line ends", "a\nb\n", {{"a"}, {"b"}}},
      {"no end on the last row", "a,b\r\n1,2", {{"a", "b"}, {"1", "2"}}},
      {"nothing", "", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(readCsv(c.text), c.rows) << c.what;
}

TEST(TableReaderTest, WindowsReadBackAsWritten) {
  RunRecord r = smallReportRecord();
  r.windows[0].label = "A, \"quoted\" label";
  r.windows[1].latency = {};  // a window without exchanges timed: empty exchange times
  r.windows[1].exchanges = 0;
  r.windows[1].rate = 0;
  std::string table = windowTableHeader();
  for (const WindowRecord& w : r.windows) table += windowTableRow(w);

  const std::vector<WindowRecord> read = readWindowTable(table);
  ASSERT_EQ(read.size(), r.windows.size());
  for (std::size_t i = 0; i < read.size(); ++i) {
    const WindowRecord &a = r.windows[i], &b = read[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(b.runStart, a.runStart);
    EXPECT_EQ(b.checksumPass, a.checksumPass);
    EXPECT_EQ(b.baud, a.baud);
    EXPECT_EQ(b.label, a.label);
    EXPECT_EQ(b.command, a.command);
    EXPECT_EQ(b.exchanges, a.exchanges);
    EXPECT_EQ(b.rate, a.rate);  // the shortest text reads back as the same float
    EXPECT_NEAR(b.lineLimit, a.lineLimit, 0.0005);
    EXPECT_EQ(b.latency.count, a.latency.count == 0 ? 0 : a.exchanges);
    EXPECT_NEAR(b.latency.p50Ms, a.latency.p50Ms, 0.0005);
    EXPECT_NEAR(b.latency.p90Ms, a.latency.p90Ms, 0.0005);
  }
}

TEST(TableReaderTest, ColumnsAreFoundByNameAndBrokenRowsAreLeftOut) {
  const std::string header = windowTableHeader();
  const std::string row = windowTableRow(smallReportRecord().windows[0]);
  std::vector<std::string> badRate = readCsv(row)[0];
  badRate[7] = "abc";  // rate_per_s
  std::string bad;
  for (const std::string& field : badRate) bad += (bad.empty() ? "" : ",") + field;
  // A column in front of the others: the same window; then a row cut off by a kill, and
  // one whose rate does not read.
  const std::string table = "extra," + header + "x," + row +
                            "x,2026-12-24T06:10:51+01:00,plain,9600\r\n" + "x," + bad + "\r\n";
  const std::vector<WindowRecord> read = readWindowTable(table);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].baud, 9600u);
  EXPECT_TRUE(readWindowTable("").empty());
  EXPECT_TRUE(readWindowTable(header).empty());
}

TEST(TableReaderTest, RunsReadBackAsWritten) {
  RunFacts facts = reportFacts();
  facts.settings = "type 12, port COM2, \"quoted\"";
  facts.ending = "fatal: Disk full in c:n7cadenc.dat";
  const std::vector<RunFacts> read = readRunsTable(runsTableHeader() + runsTableRow(facts));
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].runStart, facts.runStart);
  EXPECT_EQ(read[0].moduleType, "12");
  EXPECT_EQ(read[0].settings, facts.settings);
  EXPECT_EQ(read[0].ending, facts.ending);
  EXPECT_EQ(read[0].adapter.device, facts.adapter.device);
}

}  // namespace
}  // namespace cadence::testing
