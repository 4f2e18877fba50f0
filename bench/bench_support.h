#pragma once
// What the bench programs share: a monotonic clock in seconds, the process's CPU time,
// medians, the rows, details and figures that bench/run.sh prints, and a child program on
// a pseudo-terminal of its own (a console that the bench types into and reads from).

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bench {

inline double now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

/// User plus system CPU seconds of the calling thread (the bench programs have one).
inline double cpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_THREAD, &usage);
  auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

/// User and system CPU seconds of the calling thread, apart.
struct CpuTimes {
  double user = 0;
  double system = 0;
};

inline CpuTimes cpuTimes() {
  rusage usage{};
  ::getrusage(RUSAGE_THREAD, &usage);
  auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return {seconds(usage.ru_utime), seconds(usage.ru_stime)};
}

inline double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

inline double maximum(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

inline std::string format(const char* pattern, double value) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

/// One row of the table: bench/run.sh lines the tab-separated fields up. `met` is
/// "yes", "no" or "-" for a figure that has no target.
inline void row(const std::string& measure, const std::string& value, const std::string& target,
                const std::string& met) {
  std::printf("row\t%s\t%s\t%s\t%s\n", measure.c_str(), value.c_str(), target.c_str(), met.c_str());
  std::fflush(stdout);
}

inline const char* yesNo(bool met) { return met ? "yes" : "no"; }

/// A line of detail (single rounds, single starts) that run.sh prints below the table.
inline void detail(const std::string& text) {
  std::printf("detail\t%s\n", text.c_str());
  std::fflush(stdout);
}

/// One figure for the machine-readable line that run.sh writes: a name made of lower-case
/// words and underscores, and a number.
inline void figure(const std::string& name, double value) {
  std::printf("figure\t%s\t%.6g\n", name.c_str(), value);
  std::fflush(stdout);
}

/// A program running on a pseudo-terminal of its own, 80 by 25, as on the console. The
/// bench writes keys to the master side and collects everything the program shows. The
/// destructor kills a program that is still running and reaps it.
class ConsoleChild {
 public:
  ConsoleChild(const std::string& program, const std::vector<std::string>& args,
               const std::vector<std::pair<std::string, std::string>>& environment,
               const std::string& directory) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    // Everything the child needs is built before the fork: only exec-safe calls after it.
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    started_ = now();
    pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) throw std::runtime_error("forkpty failed");
    if (pid_ == 0) {
      if (::chdir(directory.c_str()) != 0) ::_exit(126);
      for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
      ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  }
  ~ConsoleChild() {
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
    if (master_ >= 0) ::close(master_);
  }
  ConsoleChild(const ConsoleChild&) = delete;
  ConsoleChild& operator=(const ConsoleChild&) = delete;

  pid_t pid() const { return pid_; }
  /// The time just before the fork, on the clock of now().
  double started() const { return started_; }
  const std::string& output() const { return output_; }

  void type(std::string_view keys) {
    while (!keys.empty()) {
      const ssize_t n = ::write(master_, keys.data(), keys.size());
      if (n > 0) {
        keys.remove_prefix(static_cast<std::size_t>(n));
      } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
        throw std::runtime_error("the console of the program went away");
      }
    }
  }

  /// Reads what the program shows for up to `seconds` (0: only what is there now).
  /// False when the program's side of the terminal is gone.
  bool collect(double seconds) {
    if (gone_) {
      // The master then polls readable for ever: sleep instead of spinning on it.
      ::usleep(static_cast<useconds_t>(std::min(seconds, 0.005) * 1e6));
      return false;
    }
    pollfd in{master_, POLLIN, 0};
    const int ready = ::poll(&in, 1, static_cast<int>(seconds * 1000));
    if (ready <= 0) return true;
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n > 0) {
        output_.append(buffer, static_cast<std::size_t>(n));
        continue;
      }
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) return true;
      gone_ = true;  // EIO: every descriptor of the slave is closed
      return false;
    }
  }

  /// Waits until `text` shows at or after `from` in the output; returns the time it was
  /// seen, or a negative number after `timeout` seconds or when the program ended first.
  double waitFor(std::string_view text, std::size_t from, double timeout) {
    const double deadline = now() + timeout;
    for (;;) {
      // Only the new part (with an overlap for a text cut between two reads) is searched.
      if (output_.find(text, std::min(from, output_.size())) != std::string::npos) return now();
      if (output_.size() > from + text.size()) from = output_.size() - text.size();
      const double left = deadline - now();
      if (left <= 0 || !collect(std::min(left, 0.05))) {
        if (output_.find(text, std::min(from, output_.size())) != std::string::npos) return now();
        return -1;
      }
    }
  }

  /// Waits for the program to end, reading its output meanwhile; false after `timeout`.
  /// `usage` gets its resource use (peak resident memory among it) and `status` its status.
  bool waitForEnd(double timeout, rusage& usage, int& status) {
    const double deadline = now() + timeout;
    while (now() < deadline) {
      const pid_t done = ::wait4(pid_, &status, WNOHANG, &usage);
      if (done == pid_) {
        ended_ = true;
        return true;
      }
      collect(0.01);
    }
    return false;
  }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  bool ended_ = false;
  bool gone_ = false;
  double started_ = 0;
  std::string output_;
};

/// The commands a simulator's log holds (its lines of four fields: time, rate, command,
/// reply; a break or a late reply has a line of three); 0 when it cannot be read.
/// `lastLine` gets the last command's line.
inline std::size_t loggedCommands(const std::string& path, std::string* lastLine = nullptr) {
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (!file) return 0;
  std::size_t commands = 0;
  std::size_t tabs = 0;
  std::string line;
  for (int c; (c = std::fgetc(file)) != EOF;) {
    if (c == '\n') {
      if (tabs == 3) {
        ++commands;
        if (lastLine) *lastLine = line;
      }
      line.clear();
      tabs = 0;
    } else {
      tabs += c == '\t';
      line.push_back(static_cast<char>(c));
    }
  }
  std::fclose(file);
  return commands;
}

}  // namespace bench
