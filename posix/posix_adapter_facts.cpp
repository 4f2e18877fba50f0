#include "posix/posix_adapter_facts.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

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
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty() || value < 0)
    return std::nullopt;
  return value;
}

std::string errorText(int error) { return std::strerror(error); }

// Writes a number into a sysfs attribute in one write, as sysfs wants it; 0 or the errno.
int writeNumberFile(const std::string& file, int value) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  const std::string text = std::to_string(value) + "\n";
  const ssize_t written = ::write(fd, text.data(), text.size());
  const int error = written < 0 ? errno : written == static_cast<ssize_t>(text.size()) ? 0 : EIO;
  ::close(fd);
  return error;
}

fs::path receiveTriggerFile(const fs::path& root, const std::string& realPath) {
  const std::string name = fs::path(realPath).filename().string();
  if (name.empty()) return {};
  return root / "class" / "tty" / name / "rx_trig_bytes";
}

}  // namespace

AdapterFacts readAdapterFacts(const std::string& device, const std::string& sysfsRoot,
                              const std::string& byIdFolder) {
  AdapterFacts facts;
  facts.device = device;
  std::error_code error;
  const fs::path real = fs::canonical(device, error);
  facts.realPath = error ? device : real.string();
  // The links are named after the adapter's maker, model and serial number; the first
  // in name order that leads to the device is taken.
  std::vector<std::string> links;
  for (fs::directory_iterator at(byIdFolder, error), end; !error && at != end;
       at.increment(error)) {
    std::error_code unresolved;
    if (at->is_symlink(unresolved) && fs::canonical(at->path(), unresolved) == real && !unresolved)
      links.push_back(at->path().string());
  }
  if (!links.empty()) facts.byIdLink = *std::min_element(links.begin(), links.end());

  const std::string name = fs::path(facts.realPath).filename().string();
  if (name.empty()) return facts;
  const fs::path root(sysfsRoot);
  const fs::path ttyDevice = root / "class" / "tty" / name / "device";
  const fs::path driver = fs::read_symlink(ttyDevice / "driver", error);
  if (!error) facts.driver = driver.filename().string();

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
  facts.receiveTriggerBytes = readNumberFile(receiveTriggerFile(root, facts.realPath));
  if (facts.receiveTriggerBytes) {
    facts.receiveTriggerPath = receiveTriggerFile(root, facts.realPath);
    facts.receiveTriggerFix =
        "To lower it to 1 byte until the next boot, as root: echo 1 > "
        "/sys/class/tty/" +
        name +
        "/rx_trig_bytes. To keep it at 1, add a "
        "udev rule (for instance in /etc/udev/rules.d/"
        "99-serial-trigger.rules): ACTION==\"add\", SUBSYSTEM==\"tty\", "
        "KERNEL==\"" +
        name + "\", ATTR{rx_trig_bytes}=\"1\"";
  }
  return facts;
}

std::optional<LineErrorCounts> readLineErrorCounts(int fd) {
  serial_icounter_struct counters{};
  if (::ioctl(fd, TIOCGICOUNT, &counters) != 0) return std::nullopt;
  // The kernel counts in int and lets the counters wrap; taken as 32-bit unsigned, a
  // difference of two readings stays right across the wrap.
  const auto wide = [](int value) { return std::uint64_t{static_cast<std::uint32_t>(value)}; };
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
  if ((serial.flags & flag) != 0) {
    request.took = true;
    return request;
  }
  serial.flags |= flag;
  if (::ioctl(fd, TIOCSSERIAL, &serial) != 0) {
    request.refusal = "the driver refused it (" + errorText(errno) + ")";
    return request;
  }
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
  serial_struct serial{};
  if (::ioctl(fd, TIOCGSERIAL, &serial) != 0) return errorText(errno);
  serial.flags &= ~static_cast<int>(ASYNC_LOW_LATENCY);
  if (::ioctl(fd, TIOCSSERIAL, &serial) != 0) return errorText(errno);
  return {};
}

ReceiveTriggerRequest lowerReceiveTrigger(const std::string& realPath,
                                          const std::string& sysfsRoot) {
  ReceiveTriggerRequest request;
  const fs::path file = receiveTriggerFile(sysfsRoot, realPath);
  // The 8250 driver offers the attribute on every port but answers only where the UART
  // has a FIFO; without one each byte interrupts anyway.
  request.before = file.empty() ? std::nullopt : readNumberFile(file);
  if (!request.before) return request;
  request.file = file.string();
  request.now = request.before;
  if (*request.before <= 1) return request;
  if (const int error = writeNumberFile(request.file, 1); error != 0) {
    request.refusal = "the driver refused it (" + errorText(error) + ")";
    return request;
  }
  request.now = readNumberFile(file);
  request.changed = request.now != request.before;
  if (!request.now) {
    request.refusal = "the level could not be read back";
    request.changed = true;  // it may have changed: closing tries to give it back
  } else if (*request.now != 1) {
    request.refusal = "the driver kept it at " + std::to_string(*request.now) + " bytes";
  }
  return request;
}

std::string restoreReceiveTrigger(const ReceiveTriggerRequest& request) {
  if (!request.changed || !request.before) return {};
  const int error = writeNumberFile(request.file, *request.before);
  return error == 0 ? std::string() : errorText(error);
}

}  // namespace cadence
