// Helpers for tests that drive the module simulator (or another program) over a real
// pseudo-terminal: a temporary directory, a child process that is always ended, and a serial
// client that opens the port the way the tester does.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace simtest {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

using TempDir = cadence::testing::TempDir;

inline std::vector<std::string> readLines(const std::string& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

/// A child process with its stdout and stderr on pipes. The destructor kills it (SIGKILL) and
/// reaps it if it is still running, so a failing test never leaves one behind.
class ChildProcess {
 public:
  ChildProcess(const std::string& program, const std::vector<std::string>& args) {
    int out[2];
    int err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
      throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      ::dup2(err[1], STDERR_FILENO);
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(program.c_str()));
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    stdout_ = out[0];
    stderr_ = err[0];
  }
  ~ChildProcess() {
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
    ::close(stdout_);
    ::close(stderr_);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }

  /// One line of stdout without its LF, or nothing if none comes within `timeout`.
  std::optional<std::string> readStdoutLine(milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (true) {
      if (const auto lf = outBuffer_.find('\n'); lf != std::string::npos) {
        std::string line = outBuffer_.substr(0, lf);
        outBuffer_.erase(0, lf + 1);
        return line;
      }
      if (!readSome(stdout_, outBuffer_, deadline)) return std::nullopt;
    }
  }

  /// Everything the process writes to `fd` until it closes it (the process ends) or `timeout`.
  std::string drain(bool fromStderr, milliseconds timeout) {
    std::string& buffer = fromStderr ? errBuffer_ : outBuffer_;
    const auto deadline = Clock::now() + timeout;
    while (readSome(fromStderr ? stderr_ : stdout_, buffer, deadline)) {
    }
    return std::exchange(buffer, {});
  }

  /// Waits for the process to end; its wait status, or nothing after `timeout`.
  std::optional<int> waitExit(milliseconds timeout) {
    if (status_) return status_;
    const auto deadline = Clock::now() + timeout;
    while (true) {
      int status = 0;
      const pid_t r = ::waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        status_ = status;
        return status_;
      }
      if (Clock::now() >= deadline) return std::nullopt;
      ::usleep(5000);
    }
  }

  /// Sends `sig` and waits for the end; the wait status, or nothing if it does not end in time.
  std::optional<int> stop(int sig = SIGTERM, milliseconds timeout = milliseconds(3000)) {
    if (!status_) ::kill(pid_, sig);
    return waitExit(timeout);
  }

 private:
  // Appends what arrives on `fd` before `deadline`; false at end of file or time-out.
  static bool readSome(int fd, std::string& buffer, Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd pfd{fd, POLLIN, 0};
    if (::poll(&pfd, 1, static_cast<int>(left)) <= 0) return false;
    char chunk[4096];
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n <= 0) return false;
    buffer.append(chunk, static_cast<std::size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int stdout_ = -1;
  int stderr_ = -1;
  std::string outBuffer_;
  std::string errBuffer_;
  std::optional<int> status_;
};

/// The simulator binary of this build.
inline std::string simulatorPath() { return CADENCE_BINARY_DIR "/n7sim"; }

/// A running simulator and the port path it printed.
class Simulator {
 public:
  explicit Simulator(const std::vector<std::string>& args) : process_(simulatorPath(), args) {
    auto line = process_.readStdoutLine(milliseconds(5000));
    if (!line)
      throw std::runtime_error("simulator printed no port: " +
                               process_.drain(true, milliseconds(200)));
    port_ = *line;
  }
  const std::string& port() const { return port_; }
  ChildProcess& process() { return process_; }

 private:
  ChildProcess process_;
  std::string port_;
};

inline speed_t speedOf(unsigned baud) {
  switch (baud) {
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    default: throw std::invalid_argument("unsupported rate " + std::to_string(baud));
  }
}

/// The tester's side of the line: opened O_NOCTTY|O_NONBLOCK, locked, exclusive, raw 8N1.
class PortClient {
 public:
  PortClient(const std::string& path, unsigned baud) {
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0 || ::ioctl(fd_, TIOCEXCL) != 0) {
      ::close(fd_);
      throw std::runtime_error("cannot lock " + path);
    }
    setRate(baud);
    ::tcflush(fd_, TCIOFLUSH);
  }
  ~PortClient() {
    ::ioctl(fd_, TIOCNXCL);
    ::close(fd_);
  }
  PortClient(const PortClient&) = delete;
  PortClient& operator=(const PortClient&) = delete;

  int fd() const { return fd_; }

  void setRate(unsigned baud) {
    termios tio{};
    if (::tcgetattr(fd_, &tio) != 0) throw std::runtime_error("tcgetattr failed");
    ::cfmakeraw(&tio);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD | HUPCL;
    ::cfsetispeed(&tio, speedOf(baud));
    ::cfsetospeed(&tio, speedOf(baud));
    if (::tcsetattr(fd_, TCSANOW, &tio) != 0) throw std::runtime_error("tcsetattr failed");
  }

  /// Sends the command followed by one CR.
  void send(const std::string& command) {
    const std::string wire = command + '\r';
    if (::write(fd_, wire.data(), wire.size()) != static_cast<ssize_t>(wire.size()))
      throw std::runtime_error("short write");
  }

  /// Bytes received up to and including the first `end` byte; what has arrived if none comes
  /// before `timeout`.
  std::string readUntil(char end, milliseconds timeout = milliseconds(3000)) {
    const auto deadline = Clock::now() + timeout;
    std::string got;
    while ((got.empty() || got.back() != end) && readByte(got, deadline)) {
    }
    return got;
  }

  /// One reply, up to and including its CR.
  std::string readReply(milliseconds timeout = milliseconds(3000)) {
    return readUntil('\r', timeout);
  }

  /// Everything that arrives within `window`; used to check that nothing is sent.
  std::string readFor(milliseconds window) {
    const auto deadline = Clock::now() + window;
    std::string got;
    while (readByte(got, deadline)) {
    }
    return got;
  }

  std::string exchange(const std::string& command, milliseconds timeout = milliseconds(3000)) {
    send(command);
    return readReply(timeout);
  }

  /// True when the line hangs up (POLLHUP, EIO or end of file) within `timeout`.
  bool waitForHangup(milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
      pollfd pfd{fd_, POLLIN, 0};
      const int ready = ::poll(&pfd, 1, 50);
      if (ready <= 0) continue;
      if (pfd.revents & (POLLHUP | POLLERR)) return true;
      char c;
      const ssize_t n = ::read(fd_, &c, 1);
      if (n == 0 || (n < 0 && errno == EIO)) return true;
    }
    return false;
  }

 private:
  bool readByte(std::string& got, Clock::time_point deadline) {
    while (true) {
      const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      pollfd pfd{fd_, POLLIN, 0};
      if (::poll(&pfd, 1, static_cast<int>(left)) <= 0) return false;
      char c;
      const ssize_t n = ::read(fd_, &c, 1);
      if (n == 1) {
        got.push_back(c);
        return true;
      }
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return false;
    }
  }

  int fd_ = -1;
};

}  // namespace simtest
