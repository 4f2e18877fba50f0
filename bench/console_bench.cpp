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
#include <string>
#include <vector>

#include "bench/bench_support.h"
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

bench::ConsoleChild startTester(const TempDir& scratch, const std::string& port) {
  return bench::ConsoleChild(
      testerPath(), {},
      {{"N7_COM2", port}, {"N7_DRIVE_C", scratch.path().string()}, {"TERM", "xterm"}},
      scratch.path().string());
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

int usage() {
  std::fputs("usage: console_bench startup STARTS | f10 N PTY LOG [PTY LOG]... | memory PTY LOG\n",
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
    } else {
      return usage();
    }
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "console_bench %s: %s\n", mode.c_str(), failure.what());
    return 1;
  }
  return 0;
}
