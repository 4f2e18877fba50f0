#pragma once
// A pseudo-terminal pair for tests: the master stands for the far end of a serial line
// (or for the person at a terminal), and a descriptor kept on the slave, as the module
// simulator keeps one, lets the device be opened and closed any number of times.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace cadence::testing {

/// Two pipes that stand for stdin and stdout when they are not terminals, as when a script
/// runs the program: input[0] is read as the keyboard, output[1] written as the screen.
struct ScriptPipes {
  ScriptPipes() {
    [[maybe_unused]] int a = ::pipe(input);
    [[maybe_unused]] int b = ::pipe(output);
  }
  ~ScriptPipes() {
    for (int fd : {input[0], input[1], output[0], output[1]}) ::close(fd);
  }
  ScriptPipes(const ScriptPipes&) = delete;
  ScriptPipes& operator=(const ScriptPipes&) = delete;

  int input[2];
  int output[2];
};

class PtyPair {
 public:
  PtyPair() {
    char name[128];
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) == 0) path_ = name;
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  }
  ~PtyPair() {
    closeMaster();
    if (slave_ >= 0) ::close(slave_);
  }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  int master() const { return master_; }
  int slave() const { return slave_; }
  const std::string& path() const { return path_; }

  void closeMaster() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }

  void send(const std::string& bytes) const {
    [[maybe_unused]] ssize_t n = ::write(master_, bytes.data(), bytes.size());
  }

  /// What the slave side wrote within `seconds`, stopping early once `expected` bytes came.
  std::string receive(std::size_t expected, double seconds = 2.0) const {
    std::string got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (got.size() < expected && std::chrono::steady_clock::now() < end) {
      pollfd in{master_, POLLIN, 0};
      if (::poll(&in, 1, 20) <= 0) continue;
      char buffer[512];
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string path_;
};

}  // namespace cadence::testing
