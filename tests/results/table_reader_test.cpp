/*
 * Checks that the readers of the results tables recover from text what the writers put there.
 * Sample records go through the writer's own header and row functions, and the text is read back
 * as whole strings or as a stream, so a change to either side alone shows up here. Other tests
 * spoil, reorder or shorten such rows to pin down which faults cost one row, which cost the whole
 * table, and the exact wording of each problem. The last tests cover the parts beneath: CSV
 * records, reply escapes, run starts and table names.
 */
#include "results/table_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "results/results_table.h"
#include "results/table_names.h"

namespace cadence {
namespace {

// Only the start and the baud vary, so tests tell rows apart by these two. The other figures agree
// with each other at any baud given: 112.55178 / 112.941 is 0.9966, and the turnaround is 8.88 ms
// less the 1000 / 112.941 = 8.854 ms of the line, 0.026.
WindowRecord sampleWindow(const std::string& start, unsigned baud) {
  WindowRecord w;
  w.runStart = start;
  w.checksumPass = true;
  w.baud = baud;
  w.label = "DATA %FS";
  w.command = "$006BA";
  w.exchanges = 226;
  w.elapsedSeconds = 2.008;
  w.rate = 112.55178f;
  w.lineLimit = 112.941;
  w.utilisation = 0.9966;
  // Filled by position: count, minimum, p50, p90, p99, maximum. The count must equal the exchanges
  // above, because the read-back test compares it with them.
  w.latency = {226, 8.695, 8.88, 8.946, 9.404, 9.473};
  w.turnaroundP50Ms = 0.026;
  // The comma and the quotes need CSV quoting; the CR, the backslash and the control byte test the
  // reply's own escaping. The 11 is the literal's length in bytes and must change with it. A hex
  // digit written straight after \x01 would be taken into that escape.
  w.lastReply = std::string("!00,\"0F\"\r\\\x01", 11);
  return w;
}

// The start ties this row to the windows of the same run. The commas in the settings make the
// writer quote that field.
RunFacts sampleFacts(const std::string& start) {
  RunFacts r;
  r.runStart = start;
  r.programVersion = "1.0.0";
  r.moduleType = "50";
  r.settings = "type 50, port COM2, window 2 s";
  r.adapter.device = "/dev/pts/3";
  r.ending = "completed";
  return r;
}

const std::string kFirst = "2026-12-24T06:10:51+01:00";
const std::string kSecond = "2026-12-24T06:20:00+01:00";

// Rows written by the writer come back as the records they were written from.
TEST(TableReaderTest, ReadsBackWhatTheWriterWrote) {
  // A window in which nothing was exchanged, so it has no latencies. It also carries the line
  // errors and marks that the plain sample lacks, so those columns are read both filled and
  // unfilled. The four error counts differ so that swapped columns would show.
  WindowRecord untimed = sampleWindow(kSecond, 300);
  untimed.exchanges = 0;
  untimed.rate = 0;
  untimed.latency = {};
  untimed.lineErrors = LineErrorCounts{1, 2, 3, 4};
  untimed.cutReplies = 7;
  untimed.aboveLineLimit = true;
  // The rows of the two runs alternate, so windows must be gathered by run and not by adjacency:
  // the first run gets 19200 and 9600, the second 19200 and the untimed 300.
  const std::string windows = windowTableHeader() + windowTableRow(sampleWindow(kFirst, 19200)) +
                              windowTableRow(sampleWindow(kSecond, 19200)) +
                              windowTableRow(sampleWindow(kFirst, 9600)) + windowTableRow(untimed);
  const std::string runs = runsTableHeader() + runsTableRow(sampleFacts(kFirst));

  const ResultsTables tables = readResultsTables(windows, runs);
  // The message after << is evaluated only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(tables.problems.empty()) << tables.problems.front();
  ASSERT_EQ(tables.runs.size(), 2u);
  const RunRecord& first = tables.runs[0];
  EXPECT_EQ(first.facts.moduleType, "50");
  EXPECT_EQ(first.facts.settings, "type 50, port COM2, window 2 s");
  EXPECT_EQ(first.facts.ending, "completed");
  ASSERT_EQ(first.windows.size(), 2u);
  const WindowRecord& w = first.windows[0];
  const WindowRecord expected = sampleWindow(kFirst, 19200);
  EXPECT_EQ(w.runStart, kFirst);
  EXPECT_TRUE(w.checksumPass);
  EXPECT_EQ(w.baud, 19200u);
  EXPECT_EQ(first.windows[1].baud, 9600u);
  EXPECT_EQ(w.label, expected.label);
  EXPECT_EQ(w.command, expected.command);
  EXPECT_EQ(w.exchanges, expected.exchanges);
  EXPECT_DOUBLE_EQ(w.elapsedSeconds, expected.elapsedSeconds);
  EXPECT_EQ(w.rate, expected.rate);  // the shortest text reads back as the same float
  EXPECT_EQ(w.cutReplies, 0u);
  EXPECT_FALSE(w.aboveLineLimit);
  EXPECT_EQ(tables.runs[1].windows.back().cutReplies, 7u);  // the marks of a window
  EXPECT_TRUE(tables.runs[1].windows.back().aboveLineLimit);
  EXPECT_DOUBLE_EQ(w.lineLimit, expected.lineLimit);
  EXPECT_DOUBLE_EQ(w.utilisation, expected.utilisation);
  EXPECT_EQ(w.latency.count, expected.exchanges);
  EXPECT_DOUBLE_EQ(w.latency.minMs, expected.latency.minMs);
  EXPECT_DOUBLE_EQ(w.latency.p50Ms, expected.latency.p50Ms);
  EXPECT_DOUBLE_EQ(w.latency.p90Ms, expected.latency.p90Ms);
  EXPECT_DOUBLE_EQ(w.latency.p99Ms, expected.latency.p99Ms);
  EXPECT_DOUBLE_EQ(w.latency.maxMs, expected.latency.maxMs);
  EXPECT_DOUBLE_EQ(w.turnaroundP50Ms, expected.turnaroundP50Ms);
  EXPECT_FALSE(w.lineErrors);
  EXPECT_EQ(w.lastReply, expected.lastReply);

  // A run without a row in the runs table keeps only its start; empty fields read empty.
  const RunRecord& second = tables.runs[1];
  EXPECT_EQ(second.facts.runStart, kSecond);
  EXPECT_EQ(second.facts.moduleType, "");
  ASSERT_EQ(second.windows.size(), 2u);
  const WindowRecord& none = second.windows[1];
  EXPECT_EQ(none.exchanges, 0u);
  EXPECT_EQ(none.latency.count, 0u);
  ASSERT_TRUE(none.lineErrors);
  EXPECT_EQ(none.lineErrors->overrun, 3u);
  EXPECT_EQ(none.lineErrors->brk, 4u);
}

// Splits one CR LF row of the writer into its fields (none of these hold a quote).
std::vector<std::string> fieldsOf(const std::string& row) { return csvRecords(row).front().fields; }

// Puts a row together again from fields that a test has moved or removed. Each field passes
// through csvField, so it gets the writer's quoting again.
std::string joined(const std::vector<std::string>& fields) {
  std::string row;
  for (std::size_t i = 0; i < fields.size(); ++i) row += (i ? "," : "") + csvField(fields[i]);
  return row + "\r\n";
}

TEST(TableReaderTest, ColumnsAreFoundByTheirNames) {
  // The columns backwards, one unknown column put in front: the same run comes out.
  WindowRecord window = sampleWindow(kFirst, 4800);
  window.lastReply = "!0081";
  std::vector<std::string> header = fieldsOf(windowTableHeader());
  std::vector<std::string> row = fieldsOf(windowTableRow(window));
  // Header and row are turned round and extended in step; each value must stay under its own name
  // for the run to come out unchanged.
  header = std::vector<std::string>(header.rbegin(), header.rend());
  row = std::vector<std::string>(row.rbegin(), row.rend());
  header.insert(header.begin(), "cut_replies");
  row.insert(row.begin(), "yes");
  const ResultsTables tables = readResultsTables(joined(header) + joined(row));
  EXPECT_TRUE(tables.problems.empty()) << tables.problems.front();
  ASSERT_EQ(tables.runs.size(), 1u);
  ASSERT_EQ(tables.runs[0].windows.size(), 1u);
  EXPECT_EQ(tables.runs[0].windows[0].baud, 4800u);
  EXPECT_EQ(tables.runs[0].windows[0].rate, window.rate);
  EXPECT_EQ(tables.runs[0].windows[0].lastReply, "!0081");

  // Only the columns a comparison needs must be there.
  const std::string minimal =
      "rate_per_s,run_start,pass,baud,command_sent,exchanges,elapsed_s\n"
      "95.5," +
      kFirst + ",plain,19200,$002B6,191,2.0\n";
  // This table ends its lines with LF alone and comes without a runs table. Its rate, 191 / 2.0 =
  // 95.5, is exact as a float, so plain equality holds. Without latency columns the latency count
  // stays 0, although the window has 191 exchanges.
  const ResultsTables small = readResultsTables(minimal);
  EXPECT_TRUE(small.problems.empty());
  ASSERT_EQ(small.runs.size(), 1u);
  EXPECT_EQ(small.runs[0].windows[0].rate, 95.5f);
  EXPECT_EQ(small.runs[0].windows[0].latency.count, 0u);

  header = fieldsOf(windowTableHeader());
  // The name must be in the writer's header: erasing at end(), which find returns for a missing
  // name, is undefined.
  header.erase(std::find(header.begin(), header.end(), "rate_per_s"));
  const ResultsTables without = readResultsTables(joined(header));
  EXPECT_TRUE(without.runs.empty());
  ASSERT_EQ(without.problems.size(), 1u);
  EXPECT_EQ(without.problems[0], "window table: no column rate_per_s");
}

TEST(TableReaderTest, RowsThatCannotBeReadAreNamedByLineAndTheRestKept) {
  const std::string good = windowTableRow(sampleWindow(kFirst, 19200));
  std::string badRate = windowTableRow(sampleWindow(kFirst, 9600));
  // If the sample's rate is ever written differently, find returns npos and replace throws, so the
  // test cannot go on with an unspoilt row. The same holds for the pass below.
  badRate.replace(badRate.find("112.55178"), 9, "fast");
  std::string badPass = windowTableRow(sampleWindow(kFirst, 2400));
  badPass.replace(badPass.find("checksum"), 8, "both");
  const std::string cut = good.substr(0, 40);  // a last row without its end
  const std::string windows = windowTableHeader() + good + windowTableHeader() + badRate + badPass +
                              windowTableRow(sampleWindow(kFirst, 1200)) + cut;
  // The lines count from the header as 1: good row 2, repeated header 3, bad rate 4, bad pass 5,
  // the 1200 row 6, the cut row 7. The runs row with an empty start is reported and adds no run.
  const ResultsTables tables = readResultsTables(windows, "run_start,module_type\r\n,50\r\n");
  ASSERT_EQ(tables.runs.size(), 1u);
  ASSERT_EQ(tables.runs[0].windows.size(), 2u);  // 19200 and 1200; the repeated header passed
  EXPECT_EQ(tables.runs[0].windows[1].baud, 1200u);
  const std::vector<std::string> expected = {
      "window table line 4: rate_per_s is not a number: \"fast\"",
      "window table line 5: pass is \"both\"",
      "window table line 7: 4 fields, the header has " +
          std::to_string(fieldsOf(windowTableHeader()).size()),
      "runs table line 2: run_start is empty",
  };
  // Comparing whole lists also fixes the order, window table before runs table, and shows that the
  // repeated header raised no problem.
  EXPECT_EQ(tables.problems, expected);

  EXPECT_EQ(readResultsTables("").problems,
            std::vector<std::string>{"window table: no header row"});
}

TEST(TableReaderTest, CsvRecordsAsRfc4180HasThem) {
  // Starts as true, so the check below passes only if csvRecords itself clears it.
  bool unterminated = true;
  const std::vector<CsvRecord> records = csvRecords(
      "a,\"b,c\",\"say \"\"hi\"\"\"\r\n\"two\r\nlines\",\r\nlf,only\nlast", &unterminated);
  EXPECT_FALSE(unterminated);
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].fields, (std::vector<std::string>{"a", "b,c", "say \"hi\""}));
  EXPECT_EQ(records[1].fields, (std::vector<std::string>{"two\r\nlines", ""}));
  EXPECT_EQ(records[1].line, 2u);
  EXPECT_EQ(records[2].fields, (std::vector<std::string>{"lf", "only"}));
  EXPECT_EQ(records[2].line, 4u);
  EXPECT_EQ(records[3].fields, (std::vector<std::string>{"last"}));

  // A quote that never closes costs the whole record, even the field before it, and is told
  // through the flag. An empty line, by contrast, is a record with one empty field.
  EXPECT_EQ(csvRecords("a,\"open\r\n", &unterminated).size(), 0u);
  EXPECT_TRUE(unterminated);
  EXPECT_EQ(csvRecords("\r\n").front().fields, std::vector<std::string>{""});
}

// A file handed out a few bytes at a time, failing after `failAfter` bytes when set.
class Trickle : public InputFile {
 public:
  // The step must be above 0, since a read that returns 0 bytes means the end of the file.
  Trickle(std::string text, std::size_t step, std::optional<std::size_t> failAfter = {})
      : text_(std::move(text)), step_(step), failAfter_(failAfter) {}
  std::size_t read(char* buffer, std::size_t size) override {
    if (failAfter_ && at_ >= *failAfter_) throw FatalError("Disk not ready", "t.csv");
    std::size_t n = std::min({size, step_, text_.size() - at_});
    // Stops exactly at the failing byte, so everything before it is delivered and the next read
    // throws.
    if (failAfter_) n = std::min(n, *failAfter_ - at_);
    text_.copy(buffer, n, at_);
    at_ += n;
    return n;
  }

 private:
  std::string text_;
  std::size_t step_;
  std::optional<std::size_t> failAfter_;
  std::size_t at_ = 0;
};

// The tables are read as streams: in pieces of any size, a byte-order mark passed over, a
// run told by its host as well as its start, and a read that fails part-way never taken
// for the whole table.
TEST(TableReaderTest, TablesReadAsStreamsInPiecesOfAnySize) {
  std::string windows = "\xEF\xBB\xBF" + windowTableHeader();
  // Hosts alternate, 200 rows each, and the bauds run from 300 to 699. The last baud seen
  // therefore shows that the rows arrive in order down to the final one.
  for (int i = 0; i < 400; ++i) {
    WindowRecord w = sampleWindow(kFirst, 19200);
    w.host = i % 2 ? "bench-b" : "bench-a";
    w.baud = 300 + static_cast<unsigned>(i);
    windows += windowTableRow(w);  // each holds a quoted reply with a CR in it
  }
  ASSERT_GT(windows.size(), 64u * 1024);
  // At one byte a read, the byte-order mark, every CR LF and every escape is split between reads;
  // 100000 leaves the size to the reader's buffer.
  for (const std::size_t step : {std::size_t{1}, std::size_t{7}, std::size_t{100000}}) {
    Trickle input(windows, step);
    std::vector<std::string> problems;
    std::map<std::string, int> perHost;
    unsigned lastBaud = 0;
    readWindowTable(
        input,
        [&](WindowRecord&& w) {
          ++perHost[w.host];
          EXPECT_EQ(w.lastReply, sampleWindow(kFirst, 1).lastReply);
          lastBaud = w.baud;
        },
        problems);
    EXPECT_TRUE(problems.empty()) << step << ": " << problems.front();
    EXPECT_EQ(perHost["bench-a"], 200) << step;
    EXPECT_EQ(perHost["bench-b"], 200) << step;
    EXPECT_EQ(lastBaud, 699u) << step;
  }
  EXPECT_EQ(readResultsTables(windows).runs.size(), 2u);  // one start, two hosts

  // The limit of 3222 lies below the step of 4096, so the failure comes early in the table, after
  // its header and some rows.
  Trickle failing(windows, 4096, 3222);
  std::vector<std::string> problems;
  std::size_t taken = 0;
  EXPECT_THROW(readWindowTable(
                   failing, [&](WindowRecord&&) { ++taken; }, problems),
               FatalError);
}

TEST(TableReaderTest, ReplyTextsRunStartsAndTableNamesReadBack) {
  struct Reply {
    std::string text, bytes;
  };
  // Each backslash is doubled in the source. Hex digits count in either case, and an escape that
  // is not complete stays as text. The reply with a NUL needs its length given, or the string
  // would stop at "a".
  const Reply replies[] = {
      {"!0081", "!0081"},
      {"\\x41", "A"},
      {"\\\\x41", "\\x41"},  // an escaped backslash, then "x41"
      {"a\\x00b", std::string("a\0b", 3)},
      {"\\x0D\\x0a", "\r\n"},
      {"\\\\", "\\"},
      {"\\x4", "\\x4"},  // not an escape: kept as written
      {"\\xZZ", "\\xZZ"},
  };
  for (const Reply& r : replies) EXPECT_EQ(unescapeReplyBytes(r.text), r.bytes) << r.text;

  struct Start {
    std::string text;
    std::optional<std::int64_t> milliseconds;
  };
  // The offset is taken off the clock time: 19:00 at -05:00 is midnight UTC, so 0. The same clock
  // time at -05:00 lies 6 hours after that at +01:00, hence the added 6 * 3600000. A fraction
  // needs exactly three digits, and a "Z" is refused as an offset.
  const Start starts[] = {
      {"1970-01-01T00:00:00+00:00", 0},
      {"1970-01-01T01:00:00+01:00", 0},
      {"1969-12-31T19:00:00-05:00", 0},
      {"2026-12-24T06:10:51+01:00", 1798089051000},
      {"2026-12-24T06:10:51.007+01:00", 1798089051007},
      {"2026-12-24T06:10:51.999-05:00", 1798089051999 + 6 * 3600000},
      {"2000-02-29T12:00:00+00:00", 951825600000},
      {"2026-12-24T06:10:51.1+01:00", std::nullopt},
      {"2026-12-24T06:10:51.12x+01:00", std::nullopt},
      {"2026-12-24 06:10:51+01:00", std::nullopt},
      {"2026-13-24T06:10:51+01:00", std::nullopt},
      {"2026-12-24T06:10:51Z", std::nullopt},
      {"", std::nullopt},
  };
  for (const Start& s : starts) EXPECT_EQ(runStartMilliseconds(s.text), s.milliseconds) << s.text;

  // The runs table is found beside a window table by the names the writer gives them.
  for (const std::string name : {"n7cadenc", "x-runs", "a.b", "x"})
    EXPECT_EQ(runsTableBeside(windowTableName(name)), runsTableName(name)) << name;
  // A name that is not a window table's gives an empty string instead of a guess.
  EXPECT_EQ(runsTableBeside("notes.txt"), "");
  EXPECT_EQ(runsTableBeside(""), "");
}

}  // namespace
}  // namespace cadence
