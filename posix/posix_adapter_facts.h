#pragma once
// What Linux tells about a serial adapter: the device behind a symlink, its kernel
// driver, for a USB adapter its latency timer and for a 16550-type UART its receive FIFO
// trigger (all from sysfs, whose root is a parameter so tests can build a fake tree);
// whether the driver keeps line error counters; and the low-latency mode and the lowest
// receive trigger, asked for on open and given back on close.

#include <optional>
#include <string>

#include "platform/adapter_facts.h"
#include "platform/line_diagnostics.h"

namespace cadence {

/// The device as given, its real path (symlinks resolved; the device as given when it
/// cannot be resolved), the kernel driver and the latency timer, looked up under
/// `sysfsRoot` by the real path's last name (ttyUSB0): the driver from
/// class/tty/<name>/device/driver, the timer from class/tty/<name>/device/latency_timer
/// or bus/usb-serial/devices/<name>/latency_timer, the receive trigger from
/// class/tty/<name>/rx_trig_bytes; with a timer or a trigger, how to lower it (through /sys,
/// whatever the root it was read under). What sysfs does not hold stays empty. The stable
/// name is the link in `byIdFolder` that leads to the real path, where there is one.
AdapterFacts readAdapterFacts(const std::string& device, const std::string& sysfsRoot = "/sys",
                              const std::string& byIdFolder = "/dev/serial/by-id");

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

/// What lowering the receive FIFO trigger did.
struct ReceiveTriggerRequest {
  std::string file;           ///< the sysfs rx_trig_bytes; empty where there is none
  std::optional<int> before;  ///< the level before the request
  std::optional<int> now;     ///< the level in force after it
  bool changed = false;       ///< this request changed it, so closing gives `before` back
  std::string refusal;        ///< why it is not 1, when it is not
};

/// Asks the UART behind `realPath` (looked up by its last name under `sysfsRoot`) to
/// interrupt for every received byte: with a higher trigger a short reply waits for the
/// UART's receive timeout of four character times. Nothing to do where the driver has no
/// such attribute or cannot tell its level (no FIFO).
ReceiveTriggerRequest lowerReceiveTrigger(const std::string& realPath,
                                          const std::string& sysfsRoot = "/sys");

/// Puts the trigger back where `request` changed it; returns why that failed, empty when
/// it did not (or there was nothing to give back).
std::string restoreReceiveTrigger(const ReceiveTriggerRequest& request);

}  // namespace cadence
