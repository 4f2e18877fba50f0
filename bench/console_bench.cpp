// console_bench: the whole tester (build/cadencemeter) on a console of its own, a
// pseudo-terminal that the bench types the answers and keys into.
//
//   console_bench startup STARTS             time from the start of the program to its
//                                            first prompt
//   console_bench f10 N PTY LOG [PTY LOG]... how long F10 takes to end a run whose
//                                            window waits for a reply that never comes;
//                                            each PTY is a fresh n7sim --silent-after N
//                                            --log LOG, one per repetition
//   console_bench memory PTY LOG             peak resident memory of a complete run
//                                            against n7sim --log LOG on PTY
//   console_bench history N PTY LOG [PTY LOG] the cost of a history of N earlier runs of
//                                            20 windows in the results tables: the peak
//                                            memory of a whole run (on the first PTY, a
//                                            seed run on the second makes the windows'
//                                            shape) and of cadencemeter-compare, and the
//                                            time of a run's start over those tables
//
// Output: tab-separated "row", "detail" and "figure" lines that bench/run.sh turns into
// its table and its machine-readable line.

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "formats/local_time.h"
#include "platform/platform_settings.h"
#include "posix/posix_files.h"
#include "results/history.h"
#include "results/results_table.h"
#include "results/run_index.h"
#include "results/table_names.h"
#include "results/table_reader.h"
#include "tests/support/pty_pair.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using cadence::testing::PtyPair;
using cadence::testing::TempDir;

// A module of type 50, the port question left empty (COM2), drive C:, the default file
// name written over, windows of 2 s, one baud step, checksums on.
constexpr const char* kAnswers[] = {"50", "", "n", "", "y", "2", "1", "y"};
constexpr const char* kF10 = "\x1b[21~";

std::string testerPath() {
  return (fs::read_symlink("/proc/self/exe").parent_path() / "cadencemeter").string();
}

bench::ConsoleChild startTester(const TempDir& scratch, const std::string& port,
                                const std::string& results = "") {
  std::vector<std::pair<std::string, std::string>> environment = {
      {"N7_COM2", port}, {"N7_DRIVE_C", scratch.path().string()}, {"TERM", "xterm"}};
  if (!results.empty()) environment.emplace_back("N7_RESULTS", results);
  return bench::ConsoleChild(testerPath(), {}, environment, scratch.path().string());
}

void fail(const std::string& what, const bench::ConsoleChild& tester) {
  const std::string& shown = tester.output();
  const std::size_t tail = shown.size() > 600 ? shown.size() - 600 : 0;
  throw std::runtime_error(what + "; the screen ended with:\n" + shown.substr(tail));
}

// Answers the eight questions, each once its prompt shows.
void answerDialog(bench::ConsoleChild& tester) {
  std::size_t from = 0;
  for (const char* answer : kAnswers) {
    if (tester.waitFor("? ", from, 10) < 0) fail("no prompt", tester);
    from = tester.output().find("? ", from) + 2;
    tester.type(std::string(answer) + "\r");
  }
}

// The baud change pauses a second after each of its exchanges, and a key ends a pause.
// One space goes in for each command the simulator logs, until the window's column heading
// shows: it ends the pause that follows that exchange (a key that comes before a pause
// ends it at once). Keys at other moments are not sent, as they would stretch the quiet
// wait before a configuration command.
void skipBaudChangePauses(bench::ConsoleChild& tester, const std::string& log) {
  const double deadline = bench::now() + 60;
  std::size_t answered = 0;
  while (tester.waitFor("Samples/Sec", 0, 0.002) < 0) {
    if (bench::now() > deadline) fail("no column heading", tester);
    for (const std::size_t logged = bench::loggedCommands(log); answered < logged; ++answered)
      tester.type(" ");
  }
}

// The high-water mark of the resident memory of a running process, in KiB (0 if gone).
long highWaterKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

void startup(int starts) {
  TempDir scratch;
  // The tester checks its port before the first prompt, so it must be a terminal device;
  // the dialog never gets to use it, and nobody answers on it.
  const PtyPair line;
  std::vector<double> times;
  for (int i = 0; i < starts; ++i) {
    bench::ConsoleChild tester = startTester(scratch, line.path());
    const double seen = tester.waitFor("? ", 0, 10);
    if (seen < 0) fail("no first prompt", tester);
    times.push_back((seen - tester.started()) * 1e3);
    ::kill(tester.pid(), SIGTERM);
    rusage usage{};
    int status = 0;
    tester.waitForEnd(5, usage, status);
  }
  const double middle = bench::median(times);
  bench::row("time to first prompt (median of " + std::to_string(starts) + ")",
             bench::format("%.1f ms", middle), "< 20 ms", bench::yesNo(middle < 20));
  bench::figure("first_prompt_ms", middle);
  std::string each;
  for (double t : times) each += bench::format(" %.1f", t);
  bench::detail("time to first prompt, each start (ms):" + each +
                bench::format("; max %.1f ms", bench::maximum(times)));
}

void f10(std::size_t silentAfter, const std::vector<std::string>& simulators) {
  std::vector<double> latencies;
  for (std::size_t i = 0; i + 1 < simulators.size(); i += 2) {
    const std::string& port = simulators[i];
    const std::string& log = simulators[i + 1];
    TempDir scratch;
    bench::ConsoleChild tester = startTester(scratch, port);
    answerDialog(tester);
    skipBaudChangePauses(tester, log);
    // The window waits once the simulator has logged the command it leaves unanswered.
    const double deadline = bench::now() + 20;
    std::string last;
    while (bench::loggedCommands(log, &last) <= silentAfter || last.empty() || last.back() != '-') {
      if (bench::now() > deadline) fail("the window never sent its first command", tester);
      tester.collect(0.005);
    }
    tester.collect(0.05);  // well inside the wait by now
    const std::size_t from = tester.output().size();
    const double pressed = bench::now();
    tester.type(kF10);
    const double seen = tester.waitFor("Run canceled by user!", from, 10);
    if (seen < 0) fail("F10 did not end the run", tester);
    latencies.push_back((seen - pressed) * 1e3);
    rusage usage{};
    int status = 0;
    if (!tester.waitForEnd(10, usage, status)) fail("the tester did not end after F10", tester);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      bench::detail("F10 run " + std::to_string(latencies.size()) + " ended with status " +
                    std::to_string(status));
  }
  const double middle = bench::median(latencies);
  const double worst = bench::maximum(latencies);
  bench::row(
      "F10 latency, window waiting (median / max of " + std::to_string(latencies.size()) + ")",
      bench::format("%.2f", middle) + bench::format(" / %.2f ms", worst), "< 20 ms",
      bench::yesNo(worst < 20));
  bench::figure("f10_latency_median_ms", middle);
  bench::figure("f10_latency_max_ms", worst);
  std::string each;
  for (double t : latencies) each += bench::format(" %.2f", t);
  bench::detail("F10 latency, each run (ms):" + each);
}

void memory(const std::string& port, const std::string& log) {
  TempDir scratch;
  bench::ConsoleChild tester = startTester(scratch, port);
  answerDialog(tester);
  skipBaudChangePauses(tester, log);
  long sampled = 0;
  const double deadline = bench::now() + 120;
  while (tester.waitFor("Successful run completed!", 0, 0.1) < 0) {
    if (bench::now() > deadline) fail("the run did not complete", tester);
    sampled = std::max(sampled, highWaterKiB(tester.pid()));
  }
  rusage usage{};
  int status = 0;
  if (!tester.waitForEnd(10, usage, status)) fail("the tester did not end", tester);
  const double wall = bench::now() - tester.started();
  const double megabytes = static_cast<double>(usage.ru_maxrss) * 1024 / 1e6;
  bench::row("peak resident memory, whole run", bench::format("%.1f MB", megabytes), "< 8 MB",
             bench::yesNo(megabytes < 8 && WIFEXITED(status) && WEXITSTATUS(status) == 0));
  bench::figure("peak_memory_mb", megabytes);
  bench::detail("whole run: " + bench::format("%.1f s", wall) + ", exit status " +
                std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ", ru_maxrss " +
                std::to_string(usage.ru_maxrss) + " KiB, VmHWM seen while running " +
                std::to_string(sampled) + " KiB");
}

// A whole run to its end; its peak resident memory in MB, or a failure.
double wholeRun(const TempDir& scratch, const std::string& port, const std::string& log,
                const std::string& results) {
  bench::ConsoleChild tester = startTester(scratch, port, results);
  answerDialog(tester);
  skipBaudChangePauses(tester, log);
  const double deadline = bench::now() + 300;
  while (tester.waitFor("Successful run completed!", 0, 0.1) < 0)
    if (bench::now() > deadline) fail("the run did not complete", tester);
  rusage usage{};
  int status = 0;
  if (!tester.waitForEnd(60, usage, status)) fail("the tester did not end", tester);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) fail("the run failed", tester);
  return static_cast<double>(usage.ru_maxrss) * 1024 / 1e6;
}

// The peak resident memory of cadencemeter-compare over `table`, in MB.
double comparePeak(const std::string& table, int& exitStatus) {
  const std::string program =
      (fs::read_symlink("/proc/self/exe").parent_path() / "cadencemeter-compare").string();
  const pid_t child = ::fork();
  if (child == 0) {
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    ::execl(program.c_str(), program.c_str(), table.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return static_cast<double>(usage.ru_maxrss) * 1024 / 1e6;
}

// Tables of `runs` earlier runs, each of 20 windows (the seed run's 5 windows in both
// passes at two bauds), written by the program's own writers into `folder`; their size.
std::uintmax_t writeHistory(const std::string& folder, const cadence::RunRecord& seed,
                            std::size_t runs) {
  std::ofstream windows(folder + "/" + cadence::windowTableName("n7cadenc"), std::ios::binary);
  std::ofstream table(folder + "/" + cadence::runsTableName("n7cadenc"), std::ios::binary);
  windows << cadence::windowTableHeader();
  table << cadence::runsTableHeader();
  const std::int64_t base = 1767225600;  // 2026-01-01T00:00:00Z
  for (std::size_t i = 0; i < runs; ++i) {
    cadence::RunFacts facts = seed.facts;
    facts.runStart = cadence::iso8601Milliseconds({base + static_cast<std::int64_t>(i) * 60, 0, 0});
    facts.report = cadence::reportFileName("n7cadenc", facts.runStart);
    facts.change = cadence::ChangeSummary{20, 0, 0.1, std::nullopt};
    std::string rows;
    for (const bool checksum : {false, true})
      for (const unsigned baud : {19200u, 9600u})
        for (cadence::WindowRecord w : seed.windows) {
          w.runStart = facts.runStart;
          w.checksumPass = checksum;
          w.baud = baud;
          rows += cadence::windowTableRow(w);
        }
    windows << rows;
    table << cadence::runsTableRow(facts);
  }
  windows.close();
  table.close();
  return fs::file_size(folder + "/" + cadence::windowTableName("n7cadenc")) +
         fs::file_size(folder + "/" + cadence::runsTableName("n7cadenc"));
}

// A page that goes nowhere: the index's cost without the disk's.
class Discard : public cadence::OutputFile {
 public:
  void write(std::string_view bytes) override { written += bytes.size(); }
  void sync() override {}
  void close() override {}
  std::uint64_t length() override { return written; }
  void cutBack(std::uint64_t) override {}
  std::uint64_t written = 0;
};

// What a run's start does with the tables (its history read, and the index written from
// the runs table), in milliseconds: the median of a few.
double startCost(const std::string& folder, const cadence::RunFacts& current) {
  cadence::PlatformSettings settings;
  settings.resultsFolder = folder;
  cadence::PosixFiles files(settings);
  const auto at = [&](const std::string& name) {
    return cadence::FileLocation{cadence::FileRoot::Results, name, name};
  };
  std::vector<double> times;
  for (int i = 0; i < 3; ++i) {
    const double start = bench::now();
    auto windows = files.openRead(at(cadence::windowTableName("n7cadenc")));
    auto runs = files.openRead(at(cadence::runsTableName("n7cadenc")));
    const cadence::History history = cadence::readHistory(windows.get(), runs.get(), current);
    auto again = files.openRead(at(cadence::runsTableName("n7cadenc")));
    Discard page;
    std::vector<std::string> problems;
    cadence::writeIndex(page, "n7cadenc", again.get(), history.unended,
                        {current, "now.html", std::nullopt, true}, problems);
    times.push_back((bench::now() - start) * 1000);
    if (history.comparable.empty()) throw std::runtime_error("the history held nothing to compare");
  }
  return bench::median(times);
}

// `lines` holds a PTY and a LOG of a fresh simulator for each size, for its whole run.
void historyRuns(const std::vector<std::size_t>& sizes, const std::string& seedPort,
                 const std::string& seedLog, const std::vector<std::string>& lines) {
  if (lines.size() != 2 * sizes.size()) throw std::runtime_error("a simulator for each size");
  // One real run gives the windows their shape (the commands of type 50).
  TempDir seedScratch;
  const std::string seedFolder = (seedScratch.path() / "results").string();
  wholeRun(seedScratch, seedPort, seedLog, seedFolder);
  std::ifstream seedWindows(seedFolder + "/" + cadence::windowTableName("n7cadenc"));
  std::ifstream seedRuns(seedFolder + "/" + cadence::runsTableName("n7cadenc"));
  std::stringstream windowText, runsText;
  windowText << seedWindows.rdbuf();
  runsText << seedRuns.rdbuf();
  const cadence::ResultsTables seed = cadence::readResultsTables(windowText.str(), runsText.str());
  if (seed.runs.size() != 1 || seed.runs[0].windows.size() != 5)
    throw std::runtime_error("the seed run did not record its 5 windows");

  double perMegabyteFirst = 0;
  for (std::size_t n = 0; n < sizes.size(); ++n) {
    const std::size_t runs = sizes[n];
    TempDir scratch;
    const std::string folder = (scratch.path() / "results").string();
    fs::create_directories(folder);
    const std::uintmax_t bytes = writeHistory(folder, seed.runs[0], runs);
    const double megabytes = static_cast<double>(bytes) / 1e6;
    cadence::RunFacts current = seed.runs[0].facts;
    current.runStart = cadence::iso8601Milliseconds({1893456000, 0, 0});  // 2030
    const double cost = startCost(folder, current);
    int compareStatus = -1;
    const double comparePeakMb =
        comparePeak(folder + "/" + cadence::windowTableName("n7cadenc"), compareStatus);
    const double runPeak = wholeRun(scratch, lines[2 * n], lines[2 * n + 1], folder);
    const std::string label = std::to_string(runs) + " earlier run" + (runs == 1 ? "" : "s");
    bench::row("history of " + label + ": start (read, index)",
               bench::format("%.1f ms", cost) + bench::format(" for %.1f MB", megabytes), "-", "-");
    const double perMegabyte = cost / std::max(megabytes, 1e-3);
    if (perMegabyteFirst == 0 && megabytes > 1) perMegabyteFirst = perMegabyte;
    if (perMegabyteFirst > 0 && megabytes > 1)
      bench::row("  start cost per MB of tables, " + label,
                 bench::format("%.1f ms/MB", perMegabyte), "<= 1.5 x the first",
                 bench::yesNo(perMegabyte <= 1.5 * perMegabyteFirst));
    bench::row("  peak memory, cadencemeter-compare, " + label,
               bench::format("%.1f MB", comparePeakMb), "< 8 MB",
               bench::yesNo(comparePeakMb < 8 && compareStatus >= 0 && compareStatus <= 3));
    bench::row("  peak memory, whole run, " + label, bench::format("%.1f MB", runPeak), "< 8 MB",
               bench::yesNo(runPeak < 8));
    bench::figure("history_" + std::to_string(runs) + "_start_ms", cost);
    bench::figure("history_" + std::to_string(runs) + "_compare_peak_mb", comparePeakMb);
    bench::figure("history_" + std::to_string(runs) + "_run_peak_mb", runPeak);
  }
}

int usage() {
  std::fputs(
      "usage: console_bench startup STARTS | f10 N PTY LOG [PTY LOG]... | memory PTY LOG |\n"
      "       history N[,N]... SEEDPTY SEEDLOG PTY LOG [PTY LOG]...\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string mode = argv[1];
  try {
    if (mode == "startup" && argc == 3) {
      startup(std::max(1, std::atoi(argv[2])));
    } else if (mode == "f10" && argc >= 5 && argc % 2 == 1) {
      f10(static_cast<std::size_t>(std::atol(argv[2])),
          std::vector<std::string>(argv + 3, argv + argc));
    } else if (mode == "memory" && argc == 4) {
      memory(argv[2], argv[3]);
    } else if (mode == "history" && argc >= 5) {
      std::vector<std::size_t> sizes;
      for (std::stringstream list(argv[2]); list.good();) {
        std::string size;
        std::getline(list, size, ',');
        sizes.push_back(std::stoul(size));
      }
      historyRuns(sizes, argv[3], argv[4], std::vector<std::string>(argv + 5, argv + argc));
    } else {
      return usage();
    }
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "console_bench %s: %s\n", mode.c_str(), failure.what());
    return 1;
  }
  return 0;
}
