// cadencemeter-compare on the window tables of real runs against the simulator: a change of
// the simulated module's turnaround is flagged where the line leaves room for it to show,
// two runs of the same simulator are not, and the exit status gates on the falls; runs in
// mode O keep the history, and runs that did not complete fail the gate. The tables also
// load into sqlite3 as numbers.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "results/results_table.h"
#include "results/table_names.h"
#include "support/run_rig.h"

namespace cadence::testing {
namespace {

std::string comparePath() { return CADENCE_BINARY_DIR "/cadencemeter-compare"; }

struct Outcome {
  int code = -1;
  std::string output;
  std::string errors;
};

Outcome runProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::string& directory = {}) {
  ProcessOptions options;
  options.program = program;
  options.args = args;
  options.directory = directory;
  ChildProcess child(options);
  child.closeInput();
  const auto end = child.waitExit(kQuickEnd);
  if (!end) return {-1, child.output(), child.errors() + " (still running)"};
  return {end->code(), child.output(), child.errors()};
}

Outcome compare(const std::vector<std::string>& args) { return runProgram(comparePath(), args); }

// One line of the program's table, taken apart from both ends (a label may hold blanks).
struct Line {
  std::string pass;
  unsigned baud = 0;
  std::string flag;
  std::string earlierRun;
};

std::vector<Line> windowLines(const std::string& output) {
  std::vector<Line> lines;
  bool inTable = false;
  for (const std::string& text : lfLines(output)) {
    if (text.starts_with("pass ")) {
      inTable = true;
      continue;
    }
    if (!inTable || text.find(" windows compared, ") != std::string::npos) {
      inTable = false;
      continue;
    }
    std::vector<std::string> words;
    std::istringstream split(text);
    for (std::string word; split >> word;) words.push_back(word);
    if (words.size() < 8) continue;
    Line line;
    line.pass = words[0];
    line.baud = static_cast<unsigned>(std::stoul(words[1]));
    line.earlierRun = words.back();
    const std::string& beforeLast = words[words.size() - 2];
    if (beforeLast == "fall" || beforeLast == "rise") line.flag = beforeLast;
    lines.push_back(line);
  }
  return lines;
}

// The run starts of a window table, in the order of their first row.
std::vector<std::string> runStarts(const std::string& table) {
  std::vector<std::string> starts;
  const CrLfLines text = readCrLfLines(table);
  for (std::size_t i = 1; i < text.lines.size(); ++i) {
    const std::string start = text.lines[i].substr(0, text.lines[i].find(','));
    if (std::find(starts.begin(), starts.end(), start) == starts.end()) starts.push_back(start);
  }
  return starts;
}

// A tester making one pass with checksums of `steps` baud steps on the rig's simulator,
// its window table started anew (`overwrite`) or added to.
std::unique_ptr<ChildProcess> startTester(Rig& rig, const std::string& steps, bool overwrite) {
  ProcessOptions options = rig.testerOptions();
  options.env["N7_RESULTS"] = rig.path("results");
  auto tester = std::make_unique<ChildProcess>(options);
  Answers answers = Answers::withChecksums();
  answers.steps = steps;
  answers.overwrite = overwrite ? "y" : "n";
  tester->answer(answers.lines());
  return tester;
}

void finish(ChildProcess& tester) {
  const auto end = tester.waitExit(kRunEnd);
  ASSERT_TRUE(end) << tester.output();
  ASSERT_EQ(end->code(), 0) << tester.output() << tester.errors();
}

void runTester(Rig& rig, const std::string& steps, bool overwrite) {
  finish(*startTester(rig, steps, overwrite));
}

std::string windowTable(const Rig& rig) {
  return rig.path("results/" + windowTableName("n7cadenc"));
}

std::string runsTable(const Rig& rig) { return rig.path("results/" + runsTableName("n7cadenc")); }

// Three runs side by side, each on its own line-emulating simulator, 4 baud steps (19200
// to 2400): A and B alike, C with 3 ms of turnaround. At 19200 an exchange takes 7 to 10 ms
// of line time, so 3 ms more is a fall of 20 to 30 %, some 60 exchanges in a 2-second
// window; at 2400 it is 3 to 5 %, about one exchange, within the noise of two windows (four
// times the root of two exchanges). The host's own delays are part of what a window
// measures: at 19200 a tenth of a millisecond more per exchange, as a busy machine can add
// to one run and not to another, is a change of 2 exchanges a second, so A and B are held
// alike only from 4800 down, where it is a hundredth of the noise.
TEST(CompareRunsE2eTest, ATurnaroundIsFlaggedWhereTheLineLeavesRoomAndTheSameSimulatorIsNot) {
  Rig a({"--type", "50"});
  Rig b({"--type", "50"});
  Rig c({"--type", "50", "--turnaround", "3"});
  {
    // C starts a second after A has taken its start time, so that it is the later run.
    const auto testerA = startTester(a, "4", true);
    const auto testerB = startTester(b, "4", true);
    const auto deadline = SteadyClock::now() + kQuickEnd;
    while (!std::filesystem::exists(windowTable(a)) && SteadyClock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    const auto testerC = startTester(c, "4", true);
    finish(*testerA);
    finish(*testerB);
    finish(*testerC);
  }

  // The same simulator, two tables: their latest runs, window by window.
  const Outcome same = compare({windowTable(a), windowTable(b)});
  EXPECT_EQ(same.code, 0) << same.output << same.errors;
  const std::vector<Line> sameLines = windowLines(same.output);
  ASSERT_EQ(sameLines.size(), 20u) << same.output;
  for (const Line& line : sameLines) {
    if (line.baud <= 4800) {
      EXPECT_EQ(line.flag, "") << same.output;
    }
  }

  // A and C in one table, as a lab's appended runs: the latest run (C) against the latest
  // earlier run that recorded each window (A). Falls of more than 5 % fail the gate; the
  // limit raised to 50 % passes.
  const std::string table = a.path(windowTableName("both"));
  const std::string tableC = readFile(windowTable(c));
  writeFile(table, readFile(windowTable(a)) + tableC.substr(tableC.find("\r\n") + 2));
  const std::string runsC = readFile(runsTable(c));
  writeFile(a.path(runsTableBeside(windowTableName("both"))),
            readFile(runsTable(a)) + runsC.substr(runsC.find("\r\n") + 2));
  const std::vector<std::string> starts = runStarts(table);
  ASSERT_EQ(starts.size(), 2u);
  const Outcome slower = compare({table});
  EXPECT_EQ(slower.code, 1) << slower.output << slower.errors;
  EXPECT_EQ(slower.errors, "");
  EXPECT_NE(slower.output.find("regression: a flagged fall of "), std::string::npos);
  const std::vector<Line> lines = windowLines(slower.output);
  ASSERT_EQ(lines.size(), 20u) << slower.output;
  for (const Line& line : lines) {
    SCOPED_TRACE(std::to_string(line.baud));
    EXPECT_EQ(line.pass, "checksum");
    EXPECT_EQ(line.earlierRun, starts[0]);
    if (line.baud == 19200) {
      EXPECT_EQ(line.flag, "fall") << slower.output;
    } else if (line.baud == 2400) {
      EXPECT_EQ(line.flag, "") << slower.output;
    }
  }
  EXPECT_EQ(compare({"--max-fall", "50", table}).code, 0);
  // Named the other way round: the earlier is still the run that started first.
  const Outcome back = compare({"--earlier", starts[1], "--later", starts[0], table});
  EXPECT_EQ(back.code, 1) << back.output << back.errors;
  for (const Line& line : windowLines(back.output)) {
    if (line.baud == 19200) {
      EXPECT_EQ(line.flag, "fall") << back.output;
    }
  }
}

// The two commands of the README load a real run's tables into sqlite3 with numbers as
// numbers (a text max would be the largest first digit) and empty counters as NULL.
TEST(ResultsSqlE2eTest, ARealRunsTablesLoadWithNumbersAsNumbers) {
  const std::string sqlite = systemTool("sqlite3");
  ASSERT_FALSE(sqlite.empty()) << "sqlite3 is not installed (scripts/ensure_tools.sh)";
  Rig rig({"--type", "50", "--instant"});
  runTester(rig, "1", true);
  const std::string folder = rig.path("results");

  const std::string schema = CADENCE_SOURCE_DIR "/doc/results_tables.sql";
  const Outcome import =
      runProgram(sqlite,
                 {"lab.db", ".import --csv " + windowTableName("n7cadenc") + " window_rows",
                  ".import --csv " + runsTableName("n7cadenc") + " run_rows"},
                 folder);
  ASSERT_EQ(import.code, 0) << import.errors;
  const Outcome load = runProgram(sqlite, {"-bail", "lab.db", ".read " + schema}, folder);
  ASSERT_EQ(load.code, 0) << load.errors;
  EXPECT_EQ(load.errors, "");

  // The largest rate as the table holds it, compared as numbers here.
  double largest = 0;
  const CrLfLines table = readCrLfLines(folder + "/" + windowTableName("n7cadenc"));
  ASSERT_EQ(table.lines.size(), 6u);
  // The rate's column, found by its name in the header.
  int rateColumn = 0;
  for (std::size_t at = 0; !table.lines[0].substr(at).starts_with("rate_per_s,"); ++rateColumn)
    at = table.lines[0].find(',', at) + 1;
  for (std::size_t i = 1; i < table.lines.size(); ++i) {
    const std::string& row = table.lines[i];
    std::size_t at = 0;
    for (int field = 0; field < rateColumn; ++field) at = row.find(',', at) + 1;
    largest = std::max(largest, std::stod(row.substr(at, row.find(',', at) - at)));
  }
  const Outcome query =
      runProgram(sqlite,
                 {"lab.db",
                  "SELECT typeof(max(rate_per_s)), max(rate_per_s), count(*), count(frame_errors), "
                  "typeof(baud), sum(exchanges) > 0 FROM windows;"
                  "SELECT module_type, typeof(latency_timer_ms), ending FROM runs;"},
                 folder);
  ASSERT_EQ(query.code, 0) << query.errors;
  const std::vector<std::string> rows = lfLines(query.output);
  ASSERT_EQ(rows.size(), 2u) << query.output;
  std::vector<std::string> first;
  std::istringstream split(rows[0]);
  for (std::string cell; std::getline(split, cell, '|');) first.push_back(cell);
  ASSERT_EQ(first.size(), 6u) << rows[0];
  EXPECT_EQ(first[0], "real");
  EXPECT_DOUBLE_EQ(std::stod(first[1]), largest);
  EXPECT_EQ(first[2], "5");
  EXPECT_EQ(first[3], "0");  // a pseudo-terminal keeps no line counters: all NULL
  EXPECT_EQ(first[4], "integer");
  EXPECT_EQ(first[5], "1");
  EXPECT_EQ(rows[1], "50|null|completed");

  // Importing the grown table again adds only what is new.
  const Outcome again = runProgram(
      sqlite, {"lab.db", ".import --csv " + windowTableName("n7cadenc") + " window_rows"}, folder);
  ASSERT_EQ(again.code, 0) << again.errors;
  ASSERT_EQ(runProgram(sqlite, {"-bail", "lab.db", ".read " + schema}, folder).code, 0);
  EXPECT_EQ(runProgram(sqlite, {"lab.db", "SELECT count(*) FROM windows"}, folder).output, "5\n");
}

// The columns of `table` in a schema file's CREATE TABLE statement, in their order.
std::vector<std::string> schemaColumns(const std::string& path, const std::string& table) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  const std::string sql = text.str();
  std::vector<std::string> names;
  const std::string start = "CREATE TABLE IF NOT EXISTS " + table + " (\n";
  const std::size_t at = sql.find(start);
  if (at == std::string::npos) return names;
  const std::size_t from = at + start.size();
  std::istringstream lines(sql.substr(from, sql.find(");", from) - from));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string name;
    words >> name;
    if (name.empty() || name == "PRIMARY" || name.starts_with(")")) continue;
    names.push_back(name);
  }
  return names;
}

std::vector<std::string> headerColumns(const std::string& header) {
  std::vector<std::string> names;
  std::istringstream split(header.substr(0, header.size() - 2));
  for (std::string name; std::getline(split, name, ',');) names.push_back(name);
  return names;
}

// The typed tables of the sqlite3 schema have the columns of the tables the program
// writes, in their order, so that a column added to the writer is added to the schema too.
TEST(ResultsSchemaTest, TheTypedTablesHaveTheWrittenColumns) {
  const std::string schema = CADENCE_SOURCE_DIR "/doc/results_tables.sql";
  EXPECT_EQ(schemaColumns(schema, "windows"), headerColumns(windowTableHeader()));
  EXPECT_EQ(schemaColumns(schema, "runs"), headerColumns(runsTableHeader()));
}

// The PostgreSQL tables have every column the program writes (the loader takes columns by
// name, so their order may differ, and they may hold columns older tables lack). The
// results database's test checks the same against a real run's tables and the server.
TEST(ResultsSchemaTest, ThePostgresqlTablesHaveEveryWrittenColumn) {
  const std::string schema = CADENCE_SOURCE_DIR "/doc/results_tables_postgresql.sql";
  const std::pair<const char*, std::string> tables[] = {{"windows", windowTableHeader()},
                                                        {"runs", runsTableHeader()}};
  for (const auto& [table, header] : tables) {
    const std::vector<std::string> known = schemaColumns(schema, table);
    ASSERT_FALSE(known.empty()) << table;
    for (const std::string& column : headerColumns(header))
      EXPECT_NE(std::find(known.begin(), known.end(), column), known.end())
          << table << " lacks " << column;
  }
}

// A tester of one pass with checksums, one baud step and windows of `seconds`, writing
// its results into `folder` (shared between rigs, as two benches share one).
std::unique_ptr<ChildProcess> startShort(Rig& rig, const std::string& folder, bool overwrite,
                                         const std::string& seconds = "0.5") {
  ProcessOptions options = rig.testerOptions();
  options.env["N7_RESULTS"] = folder;
  auto tester = std::make_unique<ChildProcess>(options);
  Answers answers = Answers::withChecksums();
  answers.seconds = seconds;
  answers.overwrite = overwrite ? "y" : "n";
  tester->answer(answers.lines());
  return tester;
}

// Three runs that write over their data file (mode O), at the same time on three benches
// that share the results folder, keep all their rows; then one with a slower simulator
// fails the gate against the third. The simulators emulate the line at 19200 baud, where
// 3 ms more turnaround is a fall of 20 to 30 %.
TEST(CompareRunsE2eTest, ThreeRunsInModeOThenASlowerSimulatorFailTheGate) {
  Rig a({"--type", "50"});
  Rig b({"--type", "50"});
  Rig c({"--type", "50"});
  const std::string folder = a.path("results");
  {
    const auto first = startShort(a, folder, true, "1");
    const auto second = startShort(b, folder, true, "1");
    const auto third = startShort(c, folder, true, "1");
    finish(*first);
    finish(*second);
    finish(*third);
  }
  const std::string table = folder + "/" + windowTableName("n7cadenc");
  ASSERT_EQ(runStarts(table).size(), 3u) << readFile(table);
  EXPECT_EQ(readCrLfLines(table).lines.size(), 1 + 3 * 5u);
  const std::vector<std::string> before = runStarts(table);

  Rig slower({"--type", "50", "--turnaround", "3"});
  finish(*startShort(slower, folder, true, "1"));
  const Outcome gate = compare({table});
  EXPECT_EQ(gate.code, 1) << gate.output << gate.errors;
  EXPECT_NE(gate.output.find("5 of 5 windows compared"), std::string::npos) << gate.output;
  EXPECT_NE(gate.output.find("regression: a flagged fall of "), std::string::npos);
  // Each window against the latest of the three runs before it.
  const std::string latest = *std::max_element(before.begin(), before.end());
  for (const Line& line : windowLines(gate.output)) EXPECT_EQ(line.earlierRun, latest);
  // The index lists all four runs, each with its change.
  const std::string index = readFile(folder + "/n7cadenc.html");
  EXPECT_NE(index.find("4 runs, newest first"), std::string::npos);
  EXPECT_NE(index.find("of 5 windows beyond the noise; largest fall"), std::string::npos);
}

// A run that ends in a module failure, or by F10 (Ctrl-C here, as the piped tester has no
// keys), fails the gate with status 3 naming its ending, though an earlier run completed.
TEST(CompareHistoryE2eTest, ARunEndingInModuleFailureOrF10FailsTheGate) {
  Rig good({"--type", "50", "--instant"});
  const std::string folder = good.path("results");
  const std::string table = folder + "/" + windowTableName("n7cadenc");
  finish(*startShort(good, folder, false));

  Rig refusing({"--type", "50", "--instant", "--refuse-config"});
  const auto failing = startShort(refusing, folder, false);
  finish(*failing);
  EXPECT_NE(failing->output().find("ABORTING"), std::string::npos) << failing->output();
  const Outcome failed = compare({table});
  EXPECT_EQ(failed.code, 3) << failed.output << failed.errors;
  EXPECT_NE(failed.errors.find("did not complete: it ended: module failure"), std::string::npos)
      << failed.errors;

  const auto cancelling = startShort(good, folder, false);
  ASSERT_TRUE(cancelling->waitForOutputWhere(
      [](const std::string& out) { return !resultLines(lfLines(out)).empty(); }, kRunEnd))
      << cancelling->output();
  cancelling->kill(SIGINT);
  finish(*cancelling);
  const Outcome cancelled = compare({table});
  EXPECT_EQ(cancelled.code, 3) << cancelled.output << cancelled.errors;
  EXPECT_NE(cancelled.errors.find("did not complete: it ended: cancelled"), std::string::npos)
      << cancelled.errors;
}

}  // namespace
}  // namespace cadence::testing
