#include "platform/line_diagnostics.h"

#include <cstddef>

namespace cadence {

namespace {

std::uint64_t change32(std::uint64_t before, std::uint64_t after) {
  return (after - before) & 0xFFFF'FFFFu;
}

std::string baseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

LineErrorCounts lineErrorChange(const LineErrorCounts& before, const LineErrorCounts& after) {
  return {change32(before.frame, after.frame), change32(before.parity, after.parity),
          change32(before.overrun, after.overrun), change32(before.brk, after.brk)};
}

std::string receiveTriggerAdvice(const AdapterFacts& facts, std::size_t replyCharacters) {
  if (!facts.receiveTriggerBytes || *facts.receiveTriggerBytes <= 1) return {};
  const int trigger = *facts.receiveTriggerBytes;
  if (replyCharacters >= static_cast<std::size_t>(trigger)) return {};
  const std::string name = baseName(facts.realPath.empty() ? facts.device : facts.realPath);
  const std::string file = facts.receiveTriggerPath.empty()
                               ? "/sys/class/tty/" + name + "/rx_trig_bytes"
                               : facts.receiveTriggerPath;
  std::string text = "The UART's receive FIFO interrupts only after " + std::to_string(trigger) +
                     " bytes, more than the shortest reply (" + std::to_string(replyCharacters) +
                     " characters): such a reply waits in the FIFO for the UART's receive "
                     "timeout of four character times (about 2 ms at 19200 baud, 17 ms at "
                     "2400), and the results count that wait as the module's turnaround. ";
  if (!facts.receiveTriggerRefusal.empty())
    text += "Lowering it for the run failed: " + facts.receiveTriggerRefusal + ". ";
  text += "To lower it to 1 byte until the next boot, as root: echo 1 > " + file +
          ". To keep it at 1, add a udev rule (for instance in "
          "/etc/udev/rules.d/99-serial-trigger.rules): ACTION==\"add\", SUBSYSTEM==\"tty\", "
          "KERNEL==\"" +
          name + "\", ATTR{rx_trig_bytes}=\"1\"";
  return text;
}

std::string latencyTimerAdvice(const AdapterFacts& facts) {
  if (!facts.latencyTimerMs || *facts.latencyTimerMs <= kLatencyTimerLimitMs) return {};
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
  if (!facts.driver.empty()) text += "DRIVER==\"" + facts.driver + "\", ";
  text += "ATTR{latency_timer}=\"1\"";
  return text;
}

}  // namespace cadence
