// The results files of whole runs on the fake platform: the window table's rows and
// figures on the fake clock, its modes, the runs table, the report's rewrites, and a
// results folder that fails without costing anything else.

#include "results/run_results.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/fake_platform.h"
#include "results/results_table.h"
#include "results/table_reader.h"
#include "run/run_driver.h"
#include "support/text.h"

namespace cadence::testing {
namespace {

std::vector<std::string> crLfLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(text.substr(at, end - at));
  EXPECT_EQ(at, text.size()) << "the file ends inside a row";
  return lines;
}

// The fields of a row without quoted fields.
std::vector<std::string> fields(const std::string& row) {
  std::vector<std::string> out(1);
  for (const char c : row) {
    if (c == ',') {
      out.emplace_back();
    } else {
      out.back().push_back(c);
    }
  }
  return out;
}

std::string withoutLineEnd(std::string text) { return text.substr(0, text.size() - 2); }

constexpr std::size_t kOverruns = 20;  // column of the window table
// The report of a run that starts at the fake wall clock's time, and the index.
constexpr const char* kReport = "n7cadenc-2026-12-24T061051.000+0100.html";
constexpr const char* kIndex = "n7cadenc.html";

// The line of the closing lines that names the files that failed; empty when none did.
std::string failureLine(const std::vector<std::string>& lines) {
  for (const std::string& line : lines)
    if (line.starts_with("results not written: ")) return line;
  return "";
}

std::string noteLine(const std::vector<std::string>& lines) {
  for (const std::string& line : lines)
    if (line.starts_with("results: ")) return line;
  return "";
}

struct ResultsOutputTest : ::testing::Test {
  FakePlatform p;
  std::vector<std::string> lines;  // what the end tells on stderr
  ResultsOutputTest() {
    p.settings.resultsFolder = "results";
    p.settings.hostName = "bench-1";
  }

  int runWith(std::deque<std::string> answers) {
    p.console.answers = std::move(answers);
    return runProgram(p.run, "", lines);
  }
  std::string file(const std::string& name) { return p.results.files[name]; }
  std::vector<std::string> table() { return crLfLines(file("n7cadenc-windows.csv")); }
  std::vector<std::string> runs() { return crLfLines(file("n7cadenc-runs.csv")); }
};

TEST_F(ResultsOutputTest, EveryWindowGetsARowOfItsFiguresOnTheFakeClock) {
  ASSERT_EQ(runWith(dialogAnswers("11", "2", "1", "y")), 0);
  const std::vector<std::string> rows = table();
  ASSERT_EQ(rows.size(), 1 + 7u);  // the header, then the seven commands of type 11
  EXPECT_EQ(rows[0], withoutLineEnd(windowTableHeader()));
  // 50 ms an exchange, 40 of them in the 2 s window; "$000B4" and "!00AB12" with their
  // end characters are 15 characters, 7.8125 ms at 19200 baud.
  EXPECT_EQ(rows[1],
            "2026-12-24T06:10:51.000+01:00,bench-1,checksum,19200,19200,SPAN CAL,$000B4,40,2.000,"
            "20,128.000,0.1562,50.000,50.000,50.000,50.000,50.000,42.188,,,,,!00AB12,0,");
  EXPECT_EQ(fields(rows[5])[5], "DATA");  // a data entry without a format tag keeps its label
  EXPECT_EQ(file("n7cadenc-windows.csv").find("\\"), std::string::npos);
}

TEST_F(ResultsOutputTest, EachWindowCarriesTheRateReadBackAtItsOwnBaud) {
  ASSERT_EQ(runWith(dialogAnswers("11", "2", "2", "y")), 0);
  const std::vector<std::string> rows = table();
  ASSERT_EQ(rows.size(), 1 + 2 * 7u);  // seven commands at 19200, then at 9600
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const std::vector<std::string> row = fields(rows[i]);
    EXPECT_EQ(row[4], row[3]) << rows[i];
  }
  EXPECT_EQ(fields(rows.back())[4], "9600");
  EXPECT_EQ(fields(runs()[0])[7], "first_window_baud_read_back");
  // The runs row (its settings field holds commas) names the first window's rate only.
  EXPECT_NE(runs()[1].find(",19200,"), std::string::npos) << runs()[1];
  EXPECT_EQ(runs()[1].find(",9600,"), std::string::npos) << runs()[1];
}

TEST_F(ResultsOutputTest, ExchangeTimesAndLineErrorsAreThoseOfTheWindowAlone) {
  // Exchange times cycle through 10, 20, 30 and 40 ms; every exchange, in a window or in
  // a baud change, adds a framing error to the driver's counters (counted only: none is
  // marked in the replies, which would end the run).
  int turn = 0;
  p.serial.lineErrors = LineErrorCounts{};
  p.serial.facts.device = "/tmp/fixture-devices/ttyUSB0";
  p.serial.facts.driver = "ftdi_sio";
  p.serial.module = [&](const std::string& command, unsigned baud) {
    p.serial.secondsPerExchange = 0.01 * (1 + turn++ % 4);
    p.serial.lineErrors->frame += 1;
    return politeModule(command, baud);
  };
  ASSERT_EQ(runWith(dialogAnswers("11", "2", "1", "y")), 0);
  const std::vector<std::string> first = fields(table()[1]);
  EXPECT_EQ(first[7], "80");       // exchanges: 2 s of 100 ms rounds of four
  EXPECT_EQ(first[12], "10.000");  // min and max are exact
  EXPECT_EQ(first[16], "40.000");
  EXPECT_NEAR(std::stod(first[13]), 20.0, 0.2);  // p50, within the histogram's 1 %
  EXPECT_NEAR(std::stod(first[14]), 40.0, 0.4);  // p90
  EXPECT_NEAR(std::stod(first[17]), 20.0 - 7.8125, 0.2);
  EXPECT_EQ(first[kOverruns - 2], "80");  // the baud change's exchanges fall outside
  EXPECT_EQ(first[kOverruns], "0");
  const std::string run = runs()[1];
  EXPECT_NE(run.find(",/tmp/fixture-devices/ttyUSB0,"), std::string::npos) << run;
  EXPECT_NE(run.find(",ftdi_sio,"), std::string::npos) << run;
}

// The tables are history: mode O empties the data file only, never a table.
TEST(ResultsModeTest, EveryModeAddsRowsUnderOneHeader) {
  for (const bool append : {false, true}) {
    FakePlatform first, second;
    for (FakePlatform* f : {&first, &second}) f->settings.resultsFolder = "results";
    first.console.answers = dialogAnswers("11", "2", "1", "y");
    ASSERT_EQ(runProgram(first.run, ""), 0);
    // The second run finds the first one's files, and starts a second later.
    second.results.files = first.results.files;
    second.files.files = first.files.files;
    second.wallClock.time.unixSeconds += 1;
    second.console.answers = dialogAnswers("11", "2", "1", "y", "", append ? "n" : "y");
    ASSERT_EQ(runProgram(second.run, ""), 0);
    const std::string& table = second.results.files["n7cadenc-windows.csv"];
    EXPECT_EQ(crLfLines(table).size(), 1 + 14u) << append;
    EXPECT_EQ(count(table, "run_start"), 1) << append;
    EXPECT_EQ(crLfLines(second.results.files["n7cadenc-runs.csv"]).size(), 3u) << append;
    // Mode O did empty the data file.
    EXPECT_EQ(count(second.files.files["c:n7cadenc.dat"], "SPAN CAL"), append ? 2 : 1) << append;
  }
}

TEST_F(ResultsOutputTest, TheReportAndTheIndexAreWrittenAtTheEndOfEachPassAndOfTheRun) {
  // The rows of the window table when each page is written whole (at its close).
  std::vector<std::size_t> rowsAtReport, rowsAtIndex;
  p.results.onWrite = [&](const std::string& name) {
    if (name == kReport) rowsAtReport.push_back(table().size() - 1);
  };
  p.results.onSync = [&](const std::string& name) {
    if (name == kIndex) rowsAtIndex.push_back(table().size() - 1);
  };
  ASSERT_EQ(runWith(dialogAnswers("11", "2", "1", "n")), 0);
  // The report is first made at the start, as the page of a run under way.
  EXPECT_EQ(rowsAtReport, (std::vector<std::size_t>{0, 7, 14, 14}));
  EXPECT_EQ(rowsAtIndex, (std::vector<std::size_t>{7, 14, 14}));
  EXPECT_EQ(p.results.opens.back(), kIndex);
  EXPECT_NE(file(kReport).find("completed"), std::string::npos);
  EXPECT_NE(file(kIndex).find("<a href=\"" + std::string(kReport) + "\">"), std::string::npos);
}

// Runs one after the other on one results folder, each an hour after the one before.
struct RunsInOneFolder {
  FakeFiles results, drives;
  LocalTime time{1798089051, 3600};

  std::vector<std::string> lines;  // what the last run's end told

  RunFacts run(const std::string& overwrite, std::function<void(FakePlatform&)> arrange = {}) {
    FakePlatform f;
    f.settings.resultsFolder = "results";
    f.settings.hostName = "bench-1";
    f.results.files = results.files;
    f.files.files = drives.files;
    f.wallClock.time = time;
    time.unixSeconds += 3600;
    if (arrange) arrange(f);
    f.console.answers = dialogAnswers("11", "2", "1", "y", "", overwrite);
    RunResults books(f.run);
    EXPECT_EQ(runAndRecord(f.run, "", books), 0);
    lines = books.closingLines();
    EXPECT_EQ(failureLine(lines), "");
    results.files = f.results.files;
    drives.files = f.files.files;
    return books.record().facts;
  }
};

TEST(ResultsHistoryTest, EveryRunKeepsItsReportAndTheIndexListsThemNewestFirst) {
  for (const char* overwrite : {"n", "y"}) {  // mode A, then mode O: the same history
    SCOPED_TRACE(overwrite);
    RunsInOneFolder folder;
    folder.run(overwrite);
    const std::string firstReport = folder.results.files.at(kReport);
    // The module answers 10 ms later in the second run.
    folder.run(overwrite, [](FakePlatform& f) { f.serial.secondsPerExchange = 0.06; });
    const std::string second = "n7cadenc-2026-12-24T071051.000+0100.html";
    ASSERT_EQ(folder.results.files.count(second), 1u);
    EXPECT_EQ(folder.results.files.at(kReport), firstReport);  // kept as it was

    // The second report sets each window beside the first run's: 20 a second then, 16.7 now.
    const std::string& report = folder.results.files.at(second);
    EXPECT_NE(report.find("Compared with the last comparable run (2026-12-24T06:10:51.000+01:00): "
                          "7 windows, 7 changed beyond the noise."),
              std::string::npos);
    EXPECT_EQ(count(report, "<td class=\"num change flagged fall\">-16.7\u2009%\u00a0\u25bc</td>"),
              7);
    EXPECT_EQ(firstReport.find("Compared with"), std::string::npos);

    // The index: both runs, the newer first, each with its report and its change.
    const std::string& index = folder.results.files.at(kIndex);
    const std::size_t newer = index.find("<a href=\"" + second + "\">");
    const std::size_t older = index.find("<a href=\"" + std::string(kReport) + "\">");
    ASSERT_NE(newer, std::string::npos);
    ASSERT_NE(older, std::string::npos);
    EXPECT_LT(newer, older);
    EXPECT_NE(index.find("median -16.7\u2009%, 7 of 7 windows beyond the noise"),
              std::string::npos);
    EXPECT_EQ(count(index, "<td>completed</td>"), 2);
  }
}

// Two benches that share the folder and start in the same millisecond: each run keeps
// its own windows, neither is compared with the other, and each has its own report.
TEST(ResultsHistoryTest, TwoRunsThatStartInOneMillisecondStayApart) {
  RunsInOneFolder folder;
  folder.run("n");
  folder.time.unixSeconds -= 3600;  // the same start again, on another bench
  folder.run("n", [](FakePlatform& f) {
    f.settings.hostName = "bench-2";
    f.serial.secondsPerExchange = 0.06;
  });
  EXPECT_EQ(folder.results.files.count(kReport), 1u);
  const std::string second = "n7cadenc-2026-12-24T061051.000+0100-2.html";
  ASSERT_EQ(folder.results.files.count(second), 1u);
  EXPECT_EQ(folder.results.files.at(second).find("Compared with"), std::string::npos);
  const std::string& index = folder.results.files.at(kIndex);
  EXPECT_EQ(count(index, "<a href=\"" + std::string(kReport) + "\">"), 1);
  EXPECT_EQ(count(index, "<a href=\"" + second + "\">"), 1);
  // The runs table names each run's own report and host.
  const std::string& runs = folder.results.files.at("n7cadenc-runs.csv");
  EXPECT_EQ(count(runs, "," + second + ","), 1) << runs;
  EXPECT_EQ(count(runs, "2026-12-24T06:10:51.000+01:00,bench-2,"), 1) << runs;
  const ResultsTables tables =
      readResultsTables(folder.results.files.at("n7cadenc-windows.csv"), runs);
  ASSERT_EQ(tables.runs.size(), 2u);
  EXPECT_EQ(tables.runs[0].windows.size(), 7u);
  EXPECT_EQ(tables.runs[1].windows.size(), 7u);
}

TEST(ResultsHistoryTest, TablesThatCannotBeReadCostTheComparisonOnly) {
  RunsInOneFolder folder;
  folder.run("n");
  FakePlatform f;
  f.settings.resultsFolder = "results";
  f.results.files = folder.results.files;
  f.wallClock.time = folder.time;
  // The window table fails part-way through, as a disk with a bad sector does.
  f.results.failRead["n7cadenc-windows.csv"] = "Disk not ready";
  f.console.answers = dialogAnswers("11", "2", "1", "y", "", "n");
  std::vector<std::string> lines;
  ASSERT_EQ(runProgram(f.run, "", lines), 0);
  const std::string line = failureLine(lines);
  EXPECT_NE(line.find("not read: Disk not ready in n7cadenc-windows.csv"), std::string::npos)
      << line;
  const std::string& report = f.results.files["n7cadenc-2026-12-24T071051.000+0100.html"];
  EXPECT_NE(report.find("completed"), std::string::npos);
  EXPECT_EQ(report.find("Compared with"), std::string::npos);
  // The runs table was read: the index still lists the first run.
  EXPECT_NE(f.results.files[kIndex].find(kReport), std::string::npos);
}

TEST_F(ResultsOutputTest, EachEndingIsRecordedAndTheReportShowsTheWindowsSoFar) {
  struct Case {
    const char* ending;
    std::function<void(FakePlatform&)> arrange;
    std::size_t windows;
  };
  const Case cases[] = {
      {"completed", [](FakePlatform&) {}, 7},
      // F10 as the second window's row is written: the third window does not finish.
      {"cancelled",
       [](FakePlatform& f) {
         f.results.onWrite = [&f](const std::string& name) {
           if (name == "n7cadenc-windows.csv" && count(f.results.files[name], "\r\n") == 3)
             f.keySource.pressAt(0, FunctionKey::F10);
         };
       },
       2},
      // The baud change's first configuration command is refused.
      {"module failure",
       [](FakePlatform& f) {
         f.serial.module = [](const std::string& command, unsigned baud) {
           return command[0] == '%' ? std::optional<std::string>("?00\r")
                                    : politeModule(command, baud);
         };
       },
       0},
      {"fatal: Device I/O error (line hung up) in ",
       [](FakePlatform& f) { f.serial.hangUpAfter = 40; }, 0},
  };
  for (const Case& c : cases) {
    FakePlatform f;
    f.settings.resultsFolder = "results";
    c.arrange(f);
    f.console.answers = dialogAnswers("11", "2", "1", "y");
    runProgram(f.run, "");
    const std::vector<std::string> runRows = crLfLines(f.results.files["n7cadenc-runs.csv"]);
    ASSERT_EQ(runRows.size(), 2u) << c.ending;
    EXPECT_TRUE(runRows[1].find(std::string(",") + c.ending) != std::string::npos)
        << c.ending << "\n"
        << runRows[1];
    EXPECT_EQ(crLfLines(f.results.files["n7cadenc-windows.csv"]).size(), 1 + c.windows) << c.ending;
    const std::string& report = f.results.files[kReport];
    EXPECT_NE(report.find(c.ending), std::string::npos) << c.ending;
  }
}

// What the program's own files and the console hold after a run on these fakes.
struct OwnOutputs {
  std::string console, data, summary;
  int status;
  bool operator==(const OwnOutputs&) const = default;
};

OwnOutputs runOn(FakePlatform& f, std::vector<std::string>* lines = nullptr) {
  f.console.answers = dialogAnswers("11", "2", "1", "n");
  std::vector<std::string> told;
  const int status = runProgram(f.run, "", told);
  if (lines) *lines = told;
  return {f.console.transcript, f.files.files.at("c:n7cadenc.dat"),
          f.files.files.at("n7cdm123.wk1"), status};
}

TEST(ResultsFolderTest, UnsetItWritesNothingAndSetItChangesNoByteElsewhere) {
  FakePlatform without;
  const OwnOutputs plain = runOn(without);
  EXPECT_TRUE(without.results.opens.empty());
  EXPECT_EQ(without.files.files.size(), 2u);  // the data file and the summary

  FakePlatform with;
  with.settings.resultsFolder = "results";
  EXPECT_EQ(runOn(with), plain);
  EXPECT_EQ(with.files.files.size(), 2u);  // nothing extra on the data drives
}

TEST(ResultsFolderTest, AFailingFolderCostsNoMeasurementAndIsToldInOneLine) {
  FakePlatform reference;
  const OwnOutputs plain = runOn(reference);

  struct Case {
    const char* what;
    std::function<void(FakeFiles&)> arrange;
  };
  const Case cases[] = {
      {"nothing opens",
       [](FakeFiles& r) {
         for (const char* name : {"n7cadenc-windows.csv", "n7cadenc-runs.csv", kIndex, kReport})
           r.failOpen[name] = "Permission denied";
       }},
      // Room for the header and two rows: the third row is cut back, not left half written.
      {"the disk fills up", [](FakeFiles& r) { r.spaceLeft = 540; }},
  };
  for (const Case& c : cases) {
    FakePlatform f;
    f.settings.resultsFolder = "results";
    c.arrange(f.results);
    std::vector<std::string> lines;
    EXPECT_EQ(runOn(f, &lines), plain) << c.what;
    const std::string line = failureLine(lines);
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    EXPECT_EQ(count(line, "n7cadenc-windows.csv"), 1) << c.what << ": " << line;
    EXPECT_EQ(count(line, "n7cadenc-runs.csv"), 1) << c.what << ": " << line;
    // A file that failed is not tried again. The report's name is claimed by making it
    // first, which a full disk allows.
    for (const char* name : {kIndex, kReport})
      EXPECT_EQ(count(line, name), 1) << c.what << ": " << line;
    EXPECT_EQ(std::count(f.results.opens.begin(), f.results.opens.end(), kIndex), 1) << c.what;
    EXPECT_LE(std::count(f.results.opens.begin(), f.results.opens.end(), kReport), 2) << c.what;
    const std::string& table = f.results.files["n7cadenc-windows.csv"];
    EXPECT_TRUE(table.empty() || table.ends_with("\r\n")) << c.what;
  }
}

// Replies longer than the reply field without an end are counted in 255-byte pieces, one
// command each; a module that answers faster than the line allows gives a rate no line
// carries. The data file keeps the method's number; the table and the report mark both.
TEST_F(ResultsOutputTest, AWindowOfCutRepliesOrAboveTheLineLimitIsMarked) {
  p.serial.module = [](const std::string& command, unsigned baud) -> std::optional<std::string> {
    if (command == "$000B4") return std::string(600, 'x');  // SPAN CAL, no end at all
    return politeModule(command, baud);
  };
  ASSERT_EQ(runWith(dialogAnswers("11", "2", "1", "y")), 0);
  std::vector<std::string> rows = table();
  ASSERT_EQ(rows.size(), 1 + 7u);
  EXPECT_EQ(fields(rows[0]).back(), "mark");
  EXPECT_EQ(fields(rows[1])[5], "SPAN CAL");
  EXPECT_GT(std::stoul(fields(rows[1])[23]), 40u) << rows[1];
  // Counted in pieces, the rate lies above the line limit of a 255-byte reply too.
  EXPECT_EQ(fields(rows[1]).back(), "replies cut; above line limit") << rows[1];
  for (std::size_t i = 2; i < rows.size(); ++i) EXPECT_EQ(fields(rows[i]).back(), "") << rows[i];
  const std::string report = file(kReport);
  EXPECT_NE(report.find(">" + fields(rows[1])[23] + " replies cut; above line limit</td>"),
            std::string::npos);
  EXPECT_EQ(count(report, "above line limit</td>"), 1);

  // A module far faster than 19200 baud allows.
  FakePlatform fast;
  fast.settings.resultsFolder = "results";
  fast.serial.secondsPerExchange = 0.001;
  fast.console.answers = dialogAnswers("11", "2", "1", "y");
  ASSERT_EQ(runProgram(fast.run, ""), 0);
  rows = crLfLines(fast.results.files["n7cadenc-windows.csv"]);
  ASSERT_EQ(rows.size(), 1 + 7u);
  for (std::size_t i = 1; i < rows.size(); ++i)
    EXPECT_EQ(fields(rows[i]).back(), "above line limit") << rows[i];
  EXPECT_NE(fast.results.files[kReport].find("above line limit</td>"), std::string::npos);
}

// Tables that keep their shape and their lines: one of another shape (an earlier
// version's columns) is moved aside whole and a new one begun, said in one line at the
// end; a table whose last line lost its end, or that a spreadsheet saved with a byte-order
// mark, keeps its rows apart and its history; a table removed during the run is named.
TEST(ResultsTablesTest, ATableOfAnotherShapeIsMovedAsideAndANewOneBegun) {
  RunsInOneFolder folder;
  const std::string oldTable =
      "run_start,pass,baud,command_sent,exchanges,elapsed_s,rate_per_s\r\n"
      "2026-12-20T06:10:51+01:00,checksum,19200,$000B4,40,2.000,20\r\n";
  folder.results.files["n7cadenc-windows.csv"] = oldTable;
  folder.results.files["n7cadenc-runs.csv"] =
      "run_start,module_type,ending\r\n"
      "2026-12-20T06:10:51+01:00,11,completed\r\n";
  folder.run("y");
  const auto& files = folder.results.files;
  const std::string aside = "n7cadenc-windows.other-shape-2026-12-24T061051.000+0100.csv";
  ASSERT_EQ(files.count(aside), 1u);
  EXPECT_EQ(files.at(aside), oldTable);
  EXPECT_TRUE(files.at("n7cadenc-windows.csv").starts_with(windowTableHeader()));
  EXPECT_EQ(crLfLines(files.at("n7cadenc-windows.csv")).size(), 1 + 7u);
  EXPECT_TRUE(files.at("n7cadenc-runs.csv").starts_with(runsTableHeader()));
  const std::string note = noteLine(folder.lines);
  EXPECT_NE(note.find("n7cadenc-windows.csv had another shape"), std::string::npos) << note;
  EXPECT_NE(note.find(aside), std::string::npos) << note;
  EXPECT_NE(note.find("n7cadenc-runs.csv had another shape"), std::string::npos) << note;
  // The old table was read before it went aside: the run was still set beside its window.
  EXPECT_NE(files.at(kReport).find("Compared with the last comparable run"), std::string::npos);
}

TEST(ResultsTablesTest, RowsBeginOnALineOfTheirOwnAndAMarkedTableKeepsItsHistory) {
  RunsInOneFolder folder;
  folder.run("n");
  // A spreadsheet saved the table with a byte-order mark and without the last line end.
  std::string& table = folder.results.files["n7cadenc-windows.csv"];
  table = "\xEF\xBB\xBF" + table.substr(0, table.size() - 2);
  folder.run("n", [](FakePlatform& f) { f.serial.secondsPerExchange = 0.06; });
  const std::string& now = folder.results.files.at("n7cadenc-windows.csv");
  const ResultsTables tables = readResultsTables(now, folder.results.files.at("n7cadenc-runs.csv"));
  EXPECT_TRUE(tables.problems.empty()) << tables.problems.front();
  ASSERT_EQ(tables.runs.size(), 2u);
  EXPECT_EQ(tables.runs[0].windows.size(), 7u);
  EXPECT_EQ(tables.runs[1].windows.size(), 7u);
  EXPECT_NE(folder.results.files.at("n7cadenc-2026-12-24T071051.000+0100.html")
                .find("7 windows, 7 changed beyond the noise"),
            std::string::npos);
}

TEST_F(ResultsOutputTest, ATableRemovedDuringTheRunIsNamedAtTheEnd) {
  bool removed = false;
  p.results.onWrite = [&](const std::string& name) {
    if (!removed && name == "n7cadenc-windows.csv" && count(p.results.files[name], "\r\n") == 3) {
      p.results.files.erase(name);
      removed = true;
    }
  };
  ASSERT_EQ(runWith(dialogAnswers("11", "2", "1", "y")), 0);
  const std::string note = noteLine(lines);
  EXPECT_NE(note.find("n7cadenc-windows.csv was removed while this run wrote it"),
            std::string::npos)
      << note;
  // The rows after it went are in a new table.
  EXPECT_EQ(crLfLines(file("n7cadenc-windows.csv")).size(), 1 + 5u);
}

// The end names the report in one line; the temporaries of pages a killed run left are
// asked to go at the start.
TEST_F(ResultsOutputTest, TheEndNamesTheReport) {
  ASSERT_EQ(runWith(dialogAnswers("11", "2", "1", "y")), 0);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), std::string("report: ") + kReport);
  EXPECT_EQ(p.results.temporarySweeps, std::vector<std::string>{"n7cadenc*.html"});
}

TEST(ResultsModeTest, NoTwoDataFileNamesShareAResultsFile) {
  // A data file named "x-runs" beside one named "x": every file is its own.
  std::map<std::string, std::string> folder;
  for (const std::string name : {"x", "x-runs", "x-window", "x.html"}) {
    FakePlatform f;
    f.settings.resultsFolder = "results";
    f.results.files = folder;
    f.console.answers = dialogAnswers("11", "2", "1", "y", name);
    ASSERT_EQ(runProgram(f.run, ""), 0);
    folder = f.results.files;
  }
  EXPECT_EQ(folder.size(), 4u * 4u);  // two tables, a report and the index each
  for (const auto& [name, content] : folder) {
    SCOPED_TRACE(name);
    if (name.ends_with(".html")) continue;
    const std::vector<std::string> rows = crLfLines(content);
    ASSERT_FALSE(rows.empty());
    // One header each: no table took another's rows.
    EXPECT_EQ(count(content, "run_start"), 1);
    EXPECT_EQ(rows.size(), name.ends_with("-runs.csv") ? 2u : 1u + 7u);
  }
}

}  // namespace
}  // namespace cadence::testing
