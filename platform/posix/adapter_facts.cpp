/*
 * Works on a serial adapter from two sides: by name through sysfs, and by open descriptor through
 * the driver's ioctls. readAdapterFacts() fills an AdapterFacts that latencyTimerAdvice() later
 * turns into text without touching the system again. requestLowLatency() returns a record that the
 * caller keeps and hands to restoreLowLatency() while the descriptor is still open. No state is
 * kept here between calls, and a failed lookup or ioctl comes back as an empty value or a reason
 * in words.
 */
#include "platform/posix/adapter_facts.h"

#include <linux/serial.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace cadence {

namespace fs = std::filesystem;

namespace {

// A small number in a sysfs attribute ("16\n"); empty when the file is missing or
// holds something else.
std::optional<int> readNumberFile(const fs::path& file) {
  std::ifstream in(file);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  int value = 0;
  // from_chars stops at the first character that is no digit, so the end must be checked too:
  // "16\n", trimmed above, gives 16, while "16 ms" stops after the 6 and counts as no number.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty() || value < 0)
    return std::nullopt;
  return value;
}

std::string errorText(int error) { return std::strerror(error); }

std::string baseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

AdapterFacts readAdapterFacts(const std::string& device, const std::string& sysfsRoot) {
  AdapterFacts facts;
  facts.device = device;
  std::error_code error;
  const fs::path real = fs::canonical(device, error);
  facts.realPath = error ? device : real.string();

  const std::string name = fs::path(facts.realPath).filename().string();
  // An empty device text cannot be resolved and leaves no name; without this return the lookups
  // below would run on paths that lack the adapter's part.
  if (name.empty()) return facts;
  const fs::path root(sysfsRoot);
  const fs::path ttyDevice = root / "class" / "tty" / name / "device";
  // The link's target ends in the driver's name, so the link is read, not followed. A successful
  // call clears `error`, so a failure of canonical() above does not hide the driver.
  const fs::path driver = fs::read_symlink(ttyDevice / "driver", error);
  if (!error) facts.driver = driver.filename().string();

  // The first place that holds a usable number wins; a missing or malformed file just moves the
  // search on to the second.
  for (const fs::path& timer : {ttyDevice / "latency_timer",
                                root / "bus" / "usb-serial" / "devices" / name / "latency_timer"}) {
    if (const std::optional<int> ms = readNumberFile(timer)) {
      facts.latencyTimerMs = ms;
      facts.latencyTimerPath = timer.string();
      facts.latencyTimerFix =
          "echo 1 | sudo tee /sys/bus/usb-serial/devices/" + name + "/latency_timer";
      break;
    }
  }
  return facts;
}

std::string latencyTimerAdvice(const AdapterFacts& facts) {
  if (!facts.latencyTimerMs || *facts.latencyTimerMs <= kLatencyTimerLimitMs) return {};
  // The return above leaves only values of 2 or more, so the division below never meets a zero; a
  // timer of 16 ms gives 1000 / 16 = 62 exchanges a second.
  const int timer = *facts.latencyTimerMs;
  const std::string name = baseName(facts.realPath.empty() ? facts.device : facts.realPath);
  const std::string file = facts.latencyTimerPath.empty()
                               ? "/sys/bus/usb-serial/devices/" + name + "/latency_timer"
                               : facts.latencyTimerPath;
  std::string text = "The adapter's latency timer is " + std::to_string(timer) +
                     " ms: the adapter holds received bytes up to that long, so the rates "
                     "measured here are capped by it (at most about " +
                     std::to_string(1000 / timer) +
                     " exchanges a second) and tell the adapter's speed, not the module's. ";
  text += "To lower it to 1 ms until the adapter is plugged in again, as root: echo 1 > " + file +
          ". To keep it at 1 ms, add a udev rule (for instance in "
          "/etc/udev/rules.d/99-serial-latency.rules): ACTION==\"add\", "
          "SUBSYSTEM==\"usb-serial\", ";
  // Matching on the driver narrows the rule; when the driver is unknown the rule applies to every
  // usb-serial device.
  if (!facts.driver.empty()) text += "DRIVER==\"" + facts.driver + "\", ";
  text += "ATTR{latency_timer}=\"1\"";
  return text;
}

std::optional<LineErrorCounts> readLineErrorCounts(int fd) {
  serial_icounter_struct counters{};
  if (::ioctl(fd, TIOCGICOUNT, &counters) != 0) return std::nullopt;
  // The kernel counts in int and lets the counters wrap; taken as 32-bit unsigned, a
  // difference of two readings stays right across the wrap.
  const auto wide = [](int value) { return std::uint64_t{static_cast<std::uint32_t>(value)}; };
  // Each count is widened to 64 bits before the two overruns are added, so their sum cannot wrap
  // at 32 bits.
  LineErrorCounts counts;
  counts.frame = wide(counters.frame);
  counts.parity = wide(counters.parity);
  // Bytes lost in the adapter's receiver and bytes lost for want of room in the driver's
  // buffer are both lost to the reply.
  counts.overrun = wide(counters.overrun) + wide(counters.buf_overrun);
  counts.brk = wide(counters.brk);
  return counts;
}

LowLatencyRequest requestLowLatency(int fd) {
  LowLatencyRequest request;
  serial_struct serial{};
  if (::ioctl(fd, TIOCGSERIAL, &serial) != 0) {
    request.refusal = "the driver keeps no serial settings (" + errorText(errno) + ")";
    return request;
  }
  const int flag = static_cast<int>(ASYNC_LOW_LATENCY);
  // The mode was on already: `changed` stays false, so restoreLowLatency() leaves it on for
  // whoever set it.
  if ((serial.flags & flag) != 0) {
    request.took = true;
    return request;
  }
  serial.flags |= flag;
  if (::ioctl(fd, TIOCSSERIAL, &serial) != 0) {
    request.refusal = "the driver refused it (" + errorText(errno) + ")";
    return request;
  }
  // A driver may accept the call and still ignore the flag, so only a second reading decides
  // `took`.
  serial_struct taken{};
  if (::ioctl(fd, TIOCGSERIAL, &taken) != 0) {
    request.refusal = "the driver's settings could not be read back (" + errorText(errno) + ")";
    request.changed = true;  // it may be on: closing tries to give it back
    return request;
  }
  request.took = (taken.flags & flag) != 0;
  request.changed = request.took;
  if (!request.took) request.refusal = "the driver took the request but left the mode off";
  return request;
}

std::string restoreLowLatency(int fd, const LowLatencyRequest& request) {
  if (!request.changed) return {};
  // The settings are read afresh and only the one flag is cleared, so other changes made since the
  // request survive.
  serial_struct serial{};
  if (::ioctl(fd, TIOCGSERIAL, &serial) != 0) return errorText(errno);
  serial.flags &= ~static_cast<int>(ASYNC_LOW_LATENCY);
  if (::ioctl(fd, TIOCSSERIAL, &serial) != 0) return errorText(errno);
  return {};
}

}  // namespace cadence
