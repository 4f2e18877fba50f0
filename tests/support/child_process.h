// A program run as a child process by the tests: its stdin on a pipe the test writes to, its
// stdout and stderr collected, the N7_* settings of the test's choosing in its environment,
// the working directory of the test's choosing. The destructor kills and reaps a child still
// running, so a failing test never leaves one behind.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace cadence::testing {

using Seconds = std::chrono::duration<double>;
using SteadyClock = std::chrono::steady_clock;

/// The first executable of that name in the usual system directories, or empty.
inline std::string systemTool(const std::string& name) {
  for (const char* dir : {"/usr/bin", "/bin", "/usr/sbin", "/sbin"}) {
    const std::string path = std::string(dir) + "/" + name;
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  return {};
}

struct ProcessOptions {
  std::string program;                     ///< the path of the program
  std::vector<std::string> args;           ///< the command line after the program name
  std::map<std::string, std::string> env;  ///< over the inherited; no N7_* is inherited
  std::string directory;                   ///< working directory; empty: the test's own
  std::vector<std::string> wrapper;        ///< a program that runs the program (setpriv ...)
};

/// How a child ended: the raw wait status and the processor time it used.
struct ExitStatus {
  int status = 0;
  double cpuSeconds = 0;

  bool exited() const { return WIFEXITED(status); }
  /// The exit code, -1 when the child did not exit by itself.
  int code() const { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
  bool killedBy(int sig) const { return WIFSIGNALED(status) && WTERMSIG(status) == sig; }
};

class ChildProcess {
 public:
  /// Runs `program` with `args`, in the test's directory and environment (less N7_*).
  ChildProcess(const std::string& program, const std::vector<std::string>& args)
      : ChildProcess(ProcessOptions{program, args, {}, {}, {}}) {}

  explicit ChildProcess(const ProcessOptions& options) {
    // A child that ended early must fail the test, not kill it while its input is written.
    ::signal(SIGPIPE, SIG_IGN);
    int in[2], out[2], err[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
      throw std::runtime_error("pipe failed");

    std::vector<std::string> argv = options.wrapper;
    argv.push_back(options.program);
    argv.insert(argv.end(), options.args.begin(), options.args.end());
    std::vector<std::string> envp;
    // The options' own variables take the place of inherited ones of the same name.
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      const std::string name = entry.substr(0, entry.find('='));
      if (std::strncmp(*e, "N7_", 3) != 0 && options.env.count(name) == 0) envp.push_back(entry);
    }
    for (const auto& [name, value] : options.env) envp.push_back(name + "=" + value);

    // Everything the child needs is built before the fork.
    std::vector<char*> argvPtrs, envPtrs;
    for (auto& a : argv) argvPtrs.push_back(a.data());
    argvPtrs.push_back(nullptr);
    for (auto& e : envp) envPtrs.push_back(e.data());
    envPtrs.push_back(nullptr);

    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      ::dup2(in[0], STDIN_FILENO);
      ::dup2(out[1], STDOUT_FILENO);
      ::dup2(err[1], STDERR_FILENO);
      if (!options.directory.empty() && ::chdir(options.directory.c_str()) != 0) ::_exit(126);
      ::execve(argvPtrs[0], argvPtrs.data(), envPtrs.data());
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    stdin_ = in[1];
    stdout_ = out[0];
    stderr_ = err[0];
  }

  ~ChildProcess() {
    if (!exit_) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
    for (int fd : {stdin_, stdout_, stderr_})
      if (fd >= 0) ::close(fd);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }

  /// Writes the lines, each ended by a line feed, then ends stdin.
  void answer(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    write(text);
    closeInput();
  }

  void write(const std::string& text) {
    std::size_t done = 0;
    while (done < text.size() && stdin_ >= 0) {
      const ssize_t n = ::write(stdin_, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;  // the child has gone; its exit status tells why
      done += static_cast<std::size_t>(n);
    }
  }

  void closeInput() {
    if (stdin_ >= 0) ::close(stdin_);
    stdin_ = -1;
  }

  /// Waits until stdout holds `text`; false if it does not within `timeout` or the
  /// child ends without writing it.
  bool waitForOutput(const std::string& text, Seconds timeout) {
    return waitForOutputWhere(
        [&text](const std::string& out) { return out.find(text) != std::string::npos; }, timeout);
  }

  /// Waits until `ready` holds for stdout; false if it does not within `timeout` or the
  /// child ends first.
  template <class Predicate>
  bool waitForOutputWhere(Predicate ready, Seconds timeout) {
    const auto deadline = deadlineIn(timeout);
    while (!ready(output_)) {
      if (!collect(deadline)) return ready(output_);
    }
    return true;
  }

  /// Waits for the end, collecting output meanwhile; nothing if it runs past `timeout`.
  std::optional<ExitStatus> waitExit(Seconds timeout) {
    const auto deadline = deadlineIn(timeout);
    while (!exit_) {
      int status = 0;
      rusage usage{};
      const pid_t r = ::wait4(pid_, &status, WNOHANG, &usage);
      if (r == pid_) {
        const double cpu =
            static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        exit_ = ExitStatus{status, cpu};
        break;
      }
      if (SteadyClock::now() >= deadline) return std::nullopt;
      collect(std::min(deadline, SteadyClock::now() + std::chrono::milliseconds(50)));
    }
    // Whatever is still in the pipes.
    while (collect(SteadyClock::now() + std::chrono::milliseconds(200))) {
    }
    return exit_;
  }

  void kill(int sig) { ::kill(pid_, sig); }

  /// Sends `sig` and waits for the end; nothing if it does not end within `timeout`.
  std::optional<ExitStatus> stop(int sig = SIGTERM, Seconds timeout = Seconds(3)) {
    if (!exit_) kill(sig);
    return waitExit(timeout);
  }

  /// Everything written to stdout so far (the console of a tester without a terminal).
  const std::string& output() const { return output_; }
  const std::string& errors() const { return errors_; }

 private:
  static SteadyClock::time_point deadlineIn(Seconds timeout) {
    return SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(timeout);
  }

  // Reads what arrives on stdout or stderr before `deadline`; false once both have ended
  // or the deadline has passed.
  bool collect(SteadyClock::time_point deadline) {
    for (;;) {
      pollfd fds[2] = {{stdout_, POLLIN, 0}, {stderr_, POLLIN, 0}};
      if (stdout_ < 0 && stderr_ < 0) return false;
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
      if (left.count() <= 0) return false;
      const int ready = ::poll(fds, 2, static_cast<int>(left.count()));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) return false;
      bool got = false;
      got |= readInto(stdout_, fds[0].revents, output_);
      got |= readInto(stderr_, fds[1].revents, errors_);
      if (got || stdout_ >= 0 || stderr_ >= 0) return true;
    }
  }

  static bool readInto(int& fd, short revents, std::string& into) {
    if (fd < 0 || revents == 0) return false;
    char chunk[4096];
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n > 0) {
      into.append(chunk, static_cast<std::size_t>(n));
      return true;
    }
    if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      ::close(fd);
      fd = -1;
    }
    return false;
  }

  pid_t pid_ = -1;
  int stdin_ = -1;
  int stdout_ = -1;
  int stderr_ = -1;
  std::string output_;
  std::string errors_;
  std::optional<ExitStatus> exit_;
};

}  // namespace cadence::testing
