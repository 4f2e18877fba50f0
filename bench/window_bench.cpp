// window_bench: the tester's own sampling window (runSamplingWindow on the real POSIX
// platform) against a module simulator, set up as a run would leave it.
//
//   window_bench overhead     against n7sim --instant: the window's exchange rate over
//                             that of a bare write-poll-read loop on the same line, the
//                             two alternated round by round (--rounds N, --seconds S a
//                             stretch, --no-keyboard: stdin not a terminal)
//   window_bench accuracy     with line emulation: at 19200 and 9600 baud the window's
//                             rate over the bare loop's on the same line, interleaved
//                             rounds of 2 s each (--paired-rounds N, default 7); and
//                             for context the rate at each of the seven rates over the
//                             limit of the line itself, the median of a window of 2 s
//                             in each of three passes (--rounds N passes)
//   window_bench cpu-slow     CPU per wall second during a window against a module with a
//                             long turnaround (--seconds S a window)
//   window_bench cpu-instant  the same against n7sim --instant, for context
//   window_bench window       one window at 19200 baud alone (--seconds S, 0: a single
//                             exchange), for counts made from outside this program;
//                             --reply short|long measures "SPAN CAL" (a 4-byte reply)
//                             or "CJC STAT" with checksums (13 bytes) instead of
//                             "CFG STAT" (10 bytes)
//   window_bench bare         the same with the bare loop
//   window_bench wait-epoll   the bare loop waiting as the window does, on the line and
//   window_bench wait-ppoll   a keyboard terminal with the handled signals let in only
//   window_bench wait-poll    inside the wait: by epoll_pwait, by ppoll, and by plain
//                             poll (signals never blocked, which leaves a race: a signal
//                             that comes between a look at its flag and the poll waits
//                             for the poll to end), for their CPU side by side
//
// N7_COM2 names the simulator's terminal, as for the tester itself. Output: tab-separated
// "row", "detail" and "figure" lines that bench/run.sh turns into its table and its
// machine-readable line; "stretch" lines from window and bare.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/epoll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "link/catalogue.h"
#include "link/line_time.h"
#include "link/port_text.h"
#include "measure/sampling_window.h"
#include "platform/errors.h"
#include "posix/posix_services.h"
#include "run/run_driver.h"
#include "state/run.h"

namespace {

// An entry of module type 11 as the catalogue lists it.
cadence::CatalogueEntry catalogueEntry(const std::string& label) {
  for (const cadence::CatalogueEntry& e : cadence::moduleCatalogue("11").entries)
    if (e.label == label) return e;
  throw std::runtime_error("the catalogue lists no " + label + " for module type 11");
}

// The entry every window measures unless told otherwise: the configuration status, whose
// reply "!00" + three codes is 10 bytes with its CR.
const cadence::CatalogueEntry& benchEntry() {
  static const cadence::CatalogueEntry entry = catalogueEntry("CFG STAT");
  return entry;
}

// What a window measures: an entry, with or without checksums.
struct Measured {
  cadence::CatalogueEntry entry = benchEntry();
  bool checksums = false;
};

// The replies the instruction counts look at besides the usual 10 bytes: the shortest
// acknowledgement, "!00" (4 bytes), and the longest reply of the catalogue, the
// checksummed cold-junction temperature "!00+0025.0" (13 bytes).
Measured measuredFor(const std::string& reply) {
  if (reply == "short") return {catalogueEntry("SPAN CAL"), false};
  if (reply == "long") return {catalogueEntry("CJC STAT"), true};
  return {};
}

// A keyboard terminal on stdin that nobody types on, so the window polls the keyboard
// beside the port as it does at the console. Returns the master side, kept open.
int keyboardTerminal() {
  int master = -1;
  int slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return -1;
  ::dup2(slave, STDIN_FILENO);
  ::close(slave);
  return master;
}

// The platform and a Run set up as the run's preparation leaves it before a window:
// the catalogue's baud table, the port and its options, the entry "CFG STAT".
class Tester {
 public:
  Tester(const cadence::PlatformSettings& settings, float windowSeconds,
         const Measured& measured = {})
      : platform_(settings), run_(platform_.services()) {
    cadence::RunState& s = run_.state;
    s.title = cadence::kTitle;
    s.settings.moduleType = "11";
    s.settings.portName = "2:";
    s.settings.windowSeconds = windowSeconds;
    s.settings.baudSteps = 7;
    s.comOptions = cadence::kPortOptions;
    s.formatCode = "00";
    cadence::loadBaudTable(s);
    cadence::selectCatalogue(s);  // the type code and the command count
    s.baudIndex = 1;
    s.commandIndex = 2;
    s.entryLabel = measured.entry.label;
    s.entryText = measured.entry.text;
    s.settings.checksumOn = measured.checksums ? 1 : 0;
  }

  cadence::RunState& state() { return run_.state; }
  /// The rate of a baud table row.
  unsigned baud(float baudIndex) const { return run_.state.baudRow(baudIndex).baud; }

  /// One window at a baud table row; returns the exchanges per second it measured.
  float window(float baudIndex) {
    run_.state.baudIndex = baudIndex;
    cadence::runSamplingWindow(run_);
    run_.ModulePort.close();
    return run_.state.samplesPerSec;
  }
  /// The exchanges of the last window.
  double exchanges() const { return static_cast<double>(run_.state.sampleCount); }

 private:
  cadence::PosixPlatform platform_;
  cadence::Run run_;
};

speed_t speedOf(unsigned baud) {
  switch (baud) {
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    default: return B19200;
  }
}

// The line to the simulator, raw at `baud` (19200 unless told) as the window's port would be.
int openLine(const std::string& device, unsigned baud = 19200) {
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot open " + device + ": " + std::strerror(errno));
  termios mode{};
  ::tcgetattr(fd, &mode);
  ::cfmakeraw(&mode);
  mode.c_cflag |= CLOCAL | CREAD;
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  ::cfsetispeed(&mode, speedOf(baud));
  ::cfsetospeed(&mode, speedOf(baud));
  ::tcsetattr(fd, TCSANOW, &mode);
  ::tcflush(fd, TCIFLUSH);
  return fd;
}

// The least a program can do per exchange: write the command, poll, read until the CR of
// the reply; ended like the window, by a clock reading after each exchange. Returns the
// exchanges, `elapsed` the seconds they took. Kept out of line: run.sh counts the
// instructions of this function by its name.
[[gnu::noinline]] long bareLoop(int fd, double seconds, double& elapsed) {
  const std::string command = benchEntry().text + "\r";
  char buffer[256];
  long count = 0;
  const double start = bench::now();
  for (;;) {
    if (::write(fd, command.data(), command.size()) != static_cast<ssize_t>(command.size()))
      throw std::runtime_error("write failed on the line");
    for (bool replied = false; !replied;) {
      // No timeout on the poll (a timer per exchange costs time of its own); a simulator
      // that stops answering ends the bench through the alarm instead of hanging it.
      pollfd in{fd, POLLIN, 0};
      if (::poll(&in, 1, -1) <= 0) throw std::runtime_error("poll failed on the line");
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n <= 0) throw std::runtime_error("read failed on the line");
      replied = std::memchr(buffer, '\r', static_cast<std::size_t>(n)) != nullptr;
    }
    ++count;
    elapsed = bench::now() - start;
    if (elapsed >= seconds) break;
  }
  return count;
}

// The bare loop on a line opened for it: exchanges per second over at least `seconds`.
double rawLoopRate(const std::string& device, double seconds, long* exchanges = nullptr,
                   unsigned baud = 19200) {
  const int fd = openLine(device, baud);
  ::alarm(static_cast<unsigned>(seconds) + 10);
  double elapsed = 0;
  const long count = bareLoop(fd, seconds, elapsed);
  ::alarm(0);
  ::close(fd);
  if (exchanges) *exchanges = count;
  return static_cast<double>(count) / elapsed;
}

// How the program's waits let signals in: the handled signals blocked everywhere else, and
// let in by the wait's own mask. The handler only counts.
volatile sig_atomic_t signalsSeen = 0;
extern "C" void countSignal(int) { signalsSeen = signalsSeen + 1; }

struct SignalsInTheWaitOnly {
  sigset_t waitMask;
  SignalsInTheWaitOnly() {
    sigset_t handled;
    sigemptyset(&handled);
    for (const int signo : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT}) {
      struct sigaction action {};
      action.sa_handler = countSignal;
      sigemptyset(&action.sa_mask);
      ::sigaction(signo, &action, nullptr);
      sigaddset(&handled, signo);
    }
    ::sigprocmask(SIG_BLOCK, &handled, &waitMask);
  }
};

// The three ways to wait for the line and the keyboard together. Each returns once the
// line has input; a signal or a key only goes round again.
enum class WaitKind { Epoll, Ppoll, Poll };

class LineAndKeyboardWait {
 public:
  LineAndKeyboardWait(WaitKind kind, int line) : kind_(kind), line_(line) {
    fds_[0] = {line, POLLIN, 0};
    fds_[1] = {STDIN_FILENO, POLLIN, 0};
    if (kind_ == WaitKind::Epoll) {
      set_ = ::epoll_create1(EPOLL_CLOEXEC);
      for (const int fd : {line, int{STDIN_FILENO}}) {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = fd;
        if (::epoll_ctl(set_, EPOLL_CTL_ADD, fd, &event) != 0)
          throw std::runtime_error("epoll_ctl failed");
      }
    }
  }
  ~LineAndKeyboardWait() {
    if (set_ >= 0) ::close(set_);
  }
  LineAndKeyboardWait(const LineAndKeyboardWait&) = delete;
  LineAndKeyboardWait& operator=(const LineAndKeyboardWait&) = delete;

  void untilInput() {
    for (;;) {
      int ready = 0;
      bool input = false;
      switch (kind_) {
        case WaitKind::Epoll: {
          epoll_event events[2];
          ready = ::epoll_pwait(set_, events, 2, -1, &signals_.waitMask);
          for (int i = 0; i < ready; ++i) input = input || events[i].data.fd == line_;
          break;
        }
        case WaitKind::Ppoll:
          ready = ::ppoll(fds_, 2, nullptr, &signals_.waitMask);
          input = ready > 0 && fds_[0].revents != 0;
          break;
        case WaitKind::Poll:
          ready = ::poll(fds_, 2, -1);
          input = ready > 0 && fds_[0].revents != 0;
          break;
      }
      if (ready < 0 && errno != EINTR) throw std::runtime_error("the wait failed");
      if (input) return;
    }
  }

 private:
  SignalsInTheWaitOnly signals_;
  WaitKind kind_;
  int line_;
  int set_ = -1;
  pollfd fds_[2];
};

// The bare loop with the window's kind of wait: write, wait on the line and the keyboard,
// read until the CR, one clock reading. Returns the exchanges.
[[gnu::noinline]] long waitLoop(WaitKind kind, int fd, double seconds, double& elapsed) {
  // A keyboard that is not a terminal (/dev/null) would always poll as readable.
  if (::isatty(STDIN_FILENO) != 1) throw std::runtime_error("the wait loops need the keyboard");
  const std::string command = benchEntry().text + "\r";
  LineAndKeyboardWait wait(kind, fd);
  char buffer[256];
  long count = 0;
  const double start = bench::now();
  for (;;) {
    if (::write(fd, command.data(), command.size()) != static_cast<ssize_t>(command.size()))
      throw std::runtime_error("write failed on the line");
    for (bool replied = false; !replied;) {
      wait.untilInput();
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n <= 0) throw std::runtime_error("read failed on the line");
      replied = std::memchr(buffer, '\r', static_cast<std::size_t>(n)) != nullptr;
    }
    ++count;
    elapsed = bench::now() - start;
    if (elapsed >= seconds) break;
  }
  return count;
}

// One stretch of exchanges: its rate, and the CPU the bench spent per exchange (opening
// and closing the port included).
struct Stretch {
  double rate = 0;
  double cpuPerExchange = 0;
};

template <class Exchanges>
Stretch timed(Exchanges exchanges) {
  const double cpuBefore = bench::cpuSeconds();
  Stretch stretch;
  double count = 0;
  stretch.rate = exchanges(count);
  stretch.cpuPerExchange = count > 0 ? (bench::cpuSeconds() - cpuBefore) / count : 0;
  return stretch;
}

// The lowest, the quartiles and the highest of a set of figures, for a detail line.
std::string spread(std::vector<double> values, const char* pattern) {
  std::sort(values.begin(), values.end());
  std::string text;
  for (double at : {0.0, 0.25, 0.5, 0.75, 1.0}) {
    const auto index = static_cast<std::size_t>(at * static_cast<double>(values.size() - 1) + 0.5);
    text += (text.empty() ? "" : " ") + bench::format(pattern, values[index]);
  }
  return text;
}

void overhead(const cadence::PlatformSettings& settings, int rounds, float seconds, bool keyboard) {
  Tester tester(settings, seconds);
  auto window = [&] {
    return timed([&](double& count) {
      const double rate = tester.window(1);
      count = tester.exchanges();
      return rate;
    });
  };
  auto raw = [&] {
    return timed([&](double& count) {
      long exchanges = 0;
      const double rate = rawLoopRate(settings.com2, seconds, &exchanges);
      count = static_cast<double>(exchanges);
      return rate;
    });
  };

  std::vector<double> windowRates, rawRates, ratios, windowCpu, rawCpu;
  rawLoopRate(settings.com2, 0.3);  // warms the line and the simulator up
  for (int round = 0; round < rounds; ++round) {
    // The order swaps every round, so a drift of the machine falls on both alike.
    Stretch w, r;
    if (round % 2 == 0) {
      w = window();
      r = raw();
    } else {
      r = raw();
      w = window();
    }
    windowRates.push_back(w.rate);
    rawRates.push_back(r.rate);
    ratios.push_back(w.rate / r.rate);
    windowCpu.push_back(w.cpuPerExchange * 1e6);
    rawCpu.push_back(r.cpuPerExchange * 1e6);
  }
  const double windowRate = bench::median(windowRates);
  const double rawRate = bench::median(rawRates);
  // The two stretches of a round ran next to each other in time, under the same load:
  // the round's ratio is the figure, its median over the rounds the result.
  const double ratio = bench::median(ratios);
  const std::string roundsText =
      std::to_string(rounds) + " x " + bench::format("%g", seconds) + " s";
  if (keyboard) {
    bench::row("overhead: window / raw loop, --instant", bench::format("%.3f", ratio), ">= 0.97",
               bench::yesNo(ratio >= 0.97));
    bench::row("  window rate (median, " + roundsText + ")", bench::format("%.0f /s", windowRate),
               "", "-");
    bench::row("  raw loop rate (median, " + roundsText + ")", bench::format("%.0f /s", rawRate),
               "", "-");
    bench::figure("overhead_ratio", ratio);
    bench::figure("overhead_window_rate", windowRate);
    bench::figure("overhead_bare_rate", rawRate);
  } else {
    bench::row("  same, stdin not a terminal (context)", bench::format("%.3f", ratio), "", "-");
    bench::figure("overhead_ratio_no_terminal", ratio);
  }
  const std::string what = keyboard ? "overhead" : "overhead, stdin not a terminal";
  bench::detail(what + ": round ratios (min q1 median q3 max) " + spread(ratios, "%.3f") +
                "; ratio of the median rates " + bench::format("%.3f", windowRate / rawRate));
  bench::detail(what + ": CPU per exchange (median) " +
                bench::format("%.2f us", bench::median(windowCpu)) + " window, " +
                bench::format("%.2f us", bench::median(rawCpu)) + " raw loop");
  if (keyboard)
    bench::detail("tester exchange rate within " + bench::format("%.1f", (1 - ratio) * 100) +
                  "% of the raw loop against --instant");
}

// The accuracy of the program itself: at 19200 and 9600 baud the window's rate over the
// bare loop's on the same emulated line, in interleaved rounds of 2 s (the order swapped
// every round), so that whatever the simulator and the pseudo-terminal add to an exchange
// falls on both alike; the median of the rounds' ratios counts. Beside it, for each of the
// seven rates, the window's rate over the line limit (the median of `passes` windows): that
// one also holds the pseudo-terminal's delivery and the simulator's own lateness.
void accuracy(const cadence::PlatformSettings& settings, int passes, int rounds) {
  constexpr float kSeconds = 2;
  Tester tester(settings, kSeconds);
  cadence::RunState& s = tester.state();
  auto limitOf = [&](std::size_t row, std::string* line) {
    const unsigned baud = tester.baud(static_cast<float>(row));
    const std::size_t characters =
        cadence::exchangeCharacters(s.commandToSend.size(), s.sampleReply.size());
    if (line)
      *line = bench::format("%.3f/s limit", cadence::lineLimit(characters, baud)) + " (" +
              std::to_string(characters) + " characters: " + s.commandToSend + " / " +
              s.sampleReply + ")";
    return cadence::lineLimit(characters, baud);
  };

  for (const std::size_t row : {std::size_t{1}, std::size_t{2}}) {
    const unsigned baud = tester.baud(static_cast<float>(row));
    const std::string rate = s.BaudTable[row].rateText;
    rawLoopRate(settings.com2, 0.3, nullptr, baud);  // the simulator at this rate first
    std::vector<double> ratios, windowShares, bareShares;
    for (int round = 0; round < rounds; ++round) {
      double windowRate = 0, bareRate = 0;
      for (int side = 0; side < 2; ++side) {
        if ((side == 0) == (round % 2 == 0)) {
          windowRate = tester.window(static_cast<float>(row));
        } else {
          bareRate = rawLoopRate(settings.com2, kSeconds, nullptr, baud);
        }
      }
      const double limit = limitOf(row, nullptr);
      ratios.push_back(windowRate / bareRate);
      windowShares.push_back(windowRate / limit);
      bareShares.push_back(bareRate / limit);
    }
    const double ratio = bench::median(ratios);
    bench::row("accuracy " + rate + " baud: window / bare loop", bench::format("%.4f", ratio),
               "1 +- 0.005", bench::yesNo(ratio >= 0.995 && ratio <= 1.005));
    bench::row("  " + rate + " baud: window / limit, bare loop / limit",
               bench::format("%.4f", bench::median(windowShares)) + ", " +
                   bench::format("%.4f", bench::median(bareShares)),
               "", "-");
    bench::figure("accuracy_" + rate, ratio);
    bench::figure("accuracy_" + rate + "_window_limit", bench::median(windowShares));
    bench::figure("accuracy_" + rate + "_bare_limit", bench::median(bareShares));
    bench::detail("accuracy " + rate + " baud: window / bare loop in " + std::to_string(rounds) +
                  " interleaved rounds of 2 s (min q1 median q3 max) " + spread(ratios, "%.4f") +
                  "; window / limit " + spread(windowShares, "%.4f") + "; bare loop / limit " +
                  spread(bareShares, "%.4f"));
  }

  // Every pass goes through the seven rates once, so that a burst of load on the machine
  // spoils one window of a rate rather than all of them; the median of a rate counts.
  std::vector<std::vector<double>> shares(static_cast<std::size_t>(cadence::kRateTableRows));
  std::vector<std::string> lines(static_cast<std::size_t>(cadence::kRateTableRows));
  for (int pass = 0; pass < passes; ++pass) {
    for (std::size_t row = 1; row <= static_cast<std::size_t>(cadence::kBaudSteps); ++row) {
      const float measured = tester.window(static_cast<float>(row));
      shares[row].push_back(measured / limitOf(row, pass == 0 ? &lines[row] : nullptr));
    }
  }
  for (std::size_t row = 1; row <= static_cast<std::size_t>(cadence::kBaudSteps); ++row) {
    const double share = bench::median(shares[row]);
    const std::string rate = s.BaudTable[row].rateText;
    bench::row("  " + rate + " baud: window / line limit (context)", bench::format("%.4f", share),
               "", "-");
    bench::figure("line_share_" + rate, share);
    std::string each;
    for (double r : shares[row]) each += bench::format(" %.4f", r);
    bench::detail("window / line limit " + rate + " baud: " + lines[row] + ", windows:" + each);
  }
}

void cpu(const cadence::PlatformSettings& settings, bool slowModule, float seconds) {
  Tester tester(settings, seconds);
  const double cpuBefore = bench::cpuSeconds();
  const double wallBefore = bench::now();
  const float rate = tester.window(1);
  const double cpuUsed = bench::cpuSeconds() - cpuBefore;
  const double wall = bench::now() - wallBefore;
  const double share = cpuUsed / wall * 100;
  if (slowModule) {
    bench::row("CPU in a window, --turnaround 200", bench::format("%.3f %%", share), "< 1 %",
               bench::yesNo(share < 1));
    bench::figure("cpu_share_slow_percent", share);
    bench::detail(
        "CPU during a window against --turnaround 200: " + bench::format("%.3f%%", share) + " (" +
        bench::format("%.2f ms", cpuUsed * 1e3) + " in " + bench::format("%.2f s", wall) + ", " +
        bench::format("%.1f", rate) + " exchanges/s)");
  } else {
    bench::row("CPU in a window, --instant (context)", bench::format("%.1f %%", share), "", "-");
    bench::figure("cpu_share_instant_percent", share);
    bench::detail("CPU during a window against --instant: " + bench::format("%.1f%%", share) +
                  " (" + bench::format("%.0f", rate) + " exchanges/s)");
  }
}

// Marks the start and the end of the measured part in a system call trace: a write to no
// descriptor, which fails at once and changes nothing.
void traceMark(const char* text) {
  if (::write(-1, text, std::strlen(text)) < 0) return;
}

// One stretch of the window (at 19200 baud) or of the bare loop, alone in this program,
// for the figures that run.sh takes from outside: instructions, system calls, CPU rounds.
// Prints "stretch EXCHANGES USER_S SYSTEM_S WALL_S" for the measured part, which opens
// and closes the port in both cases. A stretch of 0 s is a single exchange.
enum class StretchKind { Window, Bare, Wait };

void stretch(const cadence::PlatformSettings& settings, StretchKind kind, float seconds,
             const Measured& measured, WaitKind waitKind) {
  std::unique_ptr<Tester> tester;
  if (kind == StretchKind::Window) tester = std::make_unique<Tester>(settings, seconds, measured);
  traceMark("bench: stretch begins");
  const bench::CpuTimes before = bench::cpuTimes();
  const double wallBefore = bench::now();
  double exchanges = 0;
  if (kind == StretchKind::Window) {
    tester->window(1);
    exchanges = tester->exchanges();
  } else if (kind == StretchKind::Bare) {
    long count = 0;
    rawLoopRate(settings.com2, seconds, &count);
    exchanges = static_cast<double>(count);
  } else {
    const int fd = openLine(settings.com2);
    ::alarm(static_cast<unsigned>(seconds) + 10);
    double elapsed = 0;
    exchanges = static_cast<double>(waitLoop(waitKind, fd, seconds, elapsed));
    ::alarm(0);
    ::close(fd);
  }
  const double wall = bench::now() - wallBefore;
  const bench::CpuTimes after = bench::cpuTimes();
  traceMark("bench: stretch ends");
  std::printf("stretch\t%.0f\t%.6f\t%.6f\t%.6f\n", exchanges, after.user - before.user,
              after.system - before.system, wall);
}

int usage() {
  std::fputs(
      "usage: window_bench overhead|accuracy|cpu-slow|cpu-instant|window|bare|"
      "wait-epoll|wait-ppoll|wait-poll [--rounds N] [--paired-rounds N] [--seconds S]"
      " [--no-keyboard]"
      " [--reply short|long]\n(N7_COM2 names the simulator's terminal)\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string mode = argv[1];
  int rounds = mode == "overhead" ? 50 : 3;
  int pairedRounds = 7;
  const bool stretchMode = mode == "window" || mode == "bare" || mode.starts_with("wait-");
  float seconds = mode == "overhead" ? 0.25f : stretchMode ? 1.0f : 2.0f;
  bool keyboard = true;
  std::string reply;
  for (int i = 2; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--rounds" && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (option == "--paired-rounds" && i + 1 < argc) {
      pairedRounds = std::max(1, std::atoi(argv[++i]));
    } else if (option == "--seconds" && i + 1 < argc) {
      seconds = std::stof(argv[++i]);
    } else if (option == "--no-keyboard") {
      keyboard = false;
    } else if (option == "--reply" && i + 1 < argc) {
      reply = argv[++i];
      if (reply != "short" && reply != "long") return usage();
    } else {
      return usage();
    }
  }
  std::string error;
  const cadence::PlatformSettings settings =
      cadence::readPlatformSettings(cadence::shortestReplyTimeout(), error);
  if (!error.empty()) {
    std::fprintf(stderr, "window_bench: %s\n", error.c_str());
    return 2;
  }
  const int keyboardMaster = keyboard ? keyboardTerminal() : -1;
  try {
    if (mode == "overhead") {
      overhead(settings, rounds, seconds, keyboard);
    } else if (mode == "accuracy") {
      accuracy(settings, rounds, pairedRounds);
    } else if (mode == "cpu-slow" || mode == "cpu-instant") {
      cpu(settings, mode == "cpu-slow", seconds);
    } else if (mode == "window" || mode == "bare") {
      stretch(settings, mode == "window" ? StretchKind::Window : StretchKind::Bare, seconds,
              measuredFor(reply), WaitKind::Epoll);
    } else if (mode == "wait-epoll" || mode == "wait-ppoll" || mode == "wait-poll") {
      const WaitKind kind = mode == "wait-epoll"   ? WaitKind::Epoll
                            : mode == "wait-ppoll" ? WaitKind::Ppoll
                                                   : WaitKind::Poll;
      stretch(settings, StretchKind::Wait, seconds, {}, kind);
    } else {
      return usage();
    }
  } catch (const cadence::FatalError& failure) {
    std::fprintf(stderr, "window_bench: %s (%s)\n", failure.what(), failure.place().c_str());
    return 1;
  } catch (const cadence::Interrupted&) {
    std::fputs("window_bench: interrupted\n", stderr);
    return 130;
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "window_bench: %s\n", failure.what());
    return 1;
  }
  if (keyboardMaster >= 0) ::close(keyboardMaster);
  return 0;
}
