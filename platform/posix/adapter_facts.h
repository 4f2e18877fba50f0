#pragma once
// What Linux tells about a serial adapter: the device behind a symlink, its kernel
// driver and, for a USB adapter, its latency timer (all from sysfs, whose root is a
// parameter so tests can build a fake tree); whether the driver keeps line error
// counters; and the low-latency mode, asked for on open and given back on close.

#include <optional>
#include <string>

#include "platform/line_diagnostics.h"

namespace cadence {

/// The device as given, its real path (symlinks resolved; the device as given when it
/// cannot be resolved), the kernel driver and the latency timer, looked up under
/// `sysfsRoot` by the real path's last name (ttyUSB0): the driver from
/// class/tty/<name>/device/driver, the timer from class/tty/<name>/device/latency_timer
/// or bus/usb-serial/devices/<name>/latency_timer; with a timer, the command that lowers it
/// (through /sys, whatever the root it was read under). What sysfs does not hold stays empty.
AdapterFacts readAdapterFacts(const std::string& device, const std::string& sysfsRoot = "/sys");

/// Above this the adapter's latency timer caps the exchange rate.
inline constexpr int kLatencyTimerLimitMs = 1;

/// Empty when the latency timer is unknown or at most 1 ms; otherwise a few sentences
/// saying that rates are capped by it and how to lower it (the sysfs file, a udev rule).
std::string latencyTimerAdvice(const AdapterFacts& facts);

/// The line error counters the driver keeps for the open device `fd`, totals since it
/// began counting; empty where it keeps none (pseudo-terminals, many USB drivers).
std::optional<LineErrorCounts> readLineErrorCounts(int fd);

/// What asking for low-latency mode did.
struct LowLatencyRequest {
  bool took = false;     ///< the mode is on now (it may have been on before)
  bool changed = false;  ///< this request turned it on, so closing turns it off again
  std::string refusal;   ///< why it is not on, when it is not
};

/// Asks the driver of `fd` for low-latency mode (USB adapters otherwise hold received
/// bytes up to their latency timer) and reads back whether it took.
LowLatencyRequest requestLowLatency(int fd);

/// Turns low-latency mode off again where `request` turned it on; returns why that
/// failed, empty when it did not (or there was nothing to give back).
std::string restoreLowLatency(int fd, const LowLatencyRequest& request);

}  // namespace cadence
