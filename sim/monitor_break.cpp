/*
 * Carries a break or an unplug to a QEMU guest by writing one command line to QEMU's human monitor
 * over a UNIX socket and reading until the monitor prompts again. The two public senders differ
 * only in the command word; both go through one routine that connects afresh for each call. That
 * routine reports by its return string: empty for success, otherwise the reason for the failure.
 */
#include "monitor_break.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "posix/posix_unique_fd.h"

namespace n7sim {

namespace {

constexpr const char* kPrompt = "(qemu) ";

// Monotonic, so setting the system clock neither shortens nor stretches a wait.
std::int64_t nowMs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

}  // namespace

bool parseMonitorTarget(const std::string& text, MonitorTarget& out) {
  // The last colon splits, so "/tmp/a:b:ser0" gives the path "/tmp/a:b" and the id "ser0". On
  // false, `out` is left as it was.
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return false;
  out.socketPath = text.substr(0, colon);
  out.chardev = text.substr(colon + 1);
  return true;
}

namespace {

std::string sendMonitorCommand(const MonitorTarget& target, const std::string& command,
                               double timeoutSeconds) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A path exactly as long as the field is refused too, because the copy below includes the
  // terminating NUL.
  if (target.socketPath.size() >= sizeof address.sun_path) return "monitor socket path too long";
  std::memcpy(address.sun_path, target.socketPath.c_str(), target.socketPath.size() + 1);
  cadence::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.valid()) return std::string("socket: ") + std::strerror(errno);
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
    return "cannot reach the monitor at " + target.socketPath + ": " + std::strerror(errno);

  if (::write(fd.get(), command.data(), command.size()) != static_cast<ssize_t>(command.size()))
    return std::string("cannot write to the monitor: ") + std::strerror(errno);

  // The monitor greets with a prompt, echoes the command and prompts again once it has
  // carried it out: the second prompt says the break is in the UART.
  const std::int64_t deadline = nowMs() + static_cast<std::int64_t>(timeoutSeconds * 1000);
  // All output is kept and recounted on each pass, so a prompt split across two reads, "(qe" and
  // then "mu) ", still counts.
  std::string seen;
  int prompts = 0;
  for (;;) {
    std::size_t at = 0;
    prompts = 0;
    while ((at = seen.find(kPrompt, at)) != std::string::npos) {
      ++prompts;
      at += std::strlen(kPrompt);
    }
    if (prompts >= 2) break;
    // Worked out afresh on each pass, so reads and interrupted polls draw on one budget. The check
    // after it also keeps poll from getting a negative timeout, which would wait without limit.
    const std::int64_t left = deadline - nowMs();
    if (left <= 0) return "the monitor did not answer in time";
    pollfd in{fd.get(), POLLIN, 0};
    const int ready = ::poll(&in, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return "the monitor did not answer in time";
    char buffer[512];
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n <= 0) return "the monitor closed the connection";
    seen.append(buffer, static_cast<std::size_t>(n));
  }
  // A wrong chardev id gets an error line instead of silence.
  if (const std::size_t error = seen.find("Error"); error != std::string::npos) {
    // When no line end has arrived, `end` is npos and substr takes all that is left.
    const std::size_t end = seen.find_first_of("\r\n", error);
    return "the monitor refused it: " + seen.substr(error, end - error);
  }
  return {};
}

}  // namespace

std::string sendMonitorBreak(const MonitorTarget& target, double timeoutSeconds) {
  return sendMonitorCommand(target, "chardev-send-break " + target.chardev + "\n", timeoutSeconds);
}

std::string sendMonitorUnplug(const MonitorTarget& target, double timeoutSeconds) {
  return sendMonitorCommand(target, "device_del " + target.chardev + "\n", timeoutSeconds);
}

}  // namespace n7sim
