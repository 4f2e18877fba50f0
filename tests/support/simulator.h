// The module simulator as the tests meet it: the n7sim binary of this build run as a child
// process on its pseudo-terminal, the tester's side of that line (opened the way the tester
// opens it), and the simulator's command log read back.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace cadence::testing {

/// The simulator binary of this build.
inline std::string simulatorPath() { return CADENCE_BINARY_DIR "/n7sim"; }

/// A running simulator and the port path it printed.
class Simulator {
 public:
  explicit Simulator(const std::vector<std::string>& args) : process_(simulatorPath(), args) {
    if (!process_.waitForOutput("\n", Seconds(5)))
      throw std::runtime_error("simulator printed no port: " + process_.errors());
    port_ = process_.output().substr(0, process_.output().find('\n'));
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
  std::string readUntil(char end,
                        std::chrono::milliseconds timeout = std::chrono::milliseconds(3000)) {
    const auto deadline = SteadyClock::now() + timeout;
    std::string got;
    while ((got.empty() || got.back() != end) && readByte(got, deadline)) {
    }
    return got;
  }

  /// One reply, up to and including its CR.
  std::string readReply(std::chrono::milliseconds timeout = std::chrono::milliseconds(3000)) {
    return readUntil('\r', timeout);
  }

  /// Everything that arrives within `window`; used to check that nothing is sent.
  std::string readFor(std::chrono::milliseconds window) {
    const auto deadline = SteadyClock::now() + window;
    std::string got;
    while (readByte(got, deadline)) {
    }
    return got;
  }

  std::string exchange(const std::string& command,
                       std::chrono::milliseconds timeout = std::chrono::milliseconds(3000)) {
    send(command);
    return readReply(timeout);
  }

  /// True when the line hangs up (POLLHUP, EIO or end of file) within `timeout`.
  bool waitForHangup(std::chrono::milliseconds timeout) {
    const auto deadline = SteadyClock::now() + timeout;
    while (SteadyClock::now() < deadline) {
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
  bool readByte(std::string& got, SteadyClock::time_point deadline) {
    while (true) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now())
              .count();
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

/// One command as the simulator received it.
struct LoggedCommand {
  double time = 0;
  unsigned baud = 0;
  std::string command;
  bool replied = false;
  std::string reply;
};

/// Undoes the log's escaping of control bytes and backslashes ("\x0D").
inline std::string unescapeLogText(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
      out.push_back(static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16)));
      i += 3;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

/// The simulator's command log: one line per command received, "time<TAB>rate<TAB>command
/// <TAB>reply" (the reply "-" when none was sent). A line not yet written whole is left out.
inline std::vector<LoggedCommand> readCommandLog(const std::string& path) {
  std::vector<LoggedCommand> log;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields;
    std::stringstream split(line);
    for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
    if (fields.size() != 4) continue;
    LoggedCommand c;
    c.time = std::stod(fields[0]);
    c.baud = static_cast<unsigned>(std::stoul(fields[1]));
    c.command = unescapeLogText(fields[2]);
    c.replied = fields[3] != "-";
    if (c.replied) c.reply = unescapeLogText(fields[3]);
    log.push_back(std::move(c));
  }
  return log;
}

/// Consecutive identical commands at one rate: a sampling window, or a single exchange.
struct CommandRun {
  unsigned baud = 0;
  std::string command;
  std::size_t count = 0;
};

inline std::vector<CommandRun> commandRuns(const std::vector<LoggedCommand>& log) {
  std::vector<CommandRun> runs;
  for (const LoggedCommand& c : log) {
    if (!runs.empty() && runs.back().baud == c.baud && runs.back().command == c.command) {
      ++runs.back().count;
    } else {
      runs.push_back({c.baud, c.command, 1});
    }
  }
  return runs;
}

}  // namespace cadence::testing
