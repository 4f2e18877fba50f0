#pragma once
// A break on the line of a QEMU guest, and the guest's USB adapter pulled. A pseudo-terminal
// carries no break (its driver has no way to send one), so when the simulator serves a
// guest's serial device through one, the break goes to the emulated UART through QEMU's
// human monitor instead: the command "chardev-send-break" on a monitor listening on a UNIX
// socket. The adapter is pulled the same way, with "device_del" and the device's id.

#include <string>

namespace n7sim {

/// Where a break goes: the monitor's socket and the id of the guest device's chardev (for
/// an unplug: of the guest's device).
struct MonitorTarget {
  std::string socketPath;
  std::string chardev;
};

/// Reads "SOCKET:CHARDEV" (the socket path may hold colons, the chardev id none); false
/// when either part is empty.
bool parseMonitorTarget(const std::string& text, MonitorTarget& out);

/// Sends the break and waits until the monitor has carried it out (its next prompt), at
/// most `timeoutSeconds`. Returns why it failed, empty when it did not.
std::string sendMonitorBreak(const MonitorTarget& target, double timeoutSeconds);

/// Removes the guest's device `target.chardev` names ("device_del"), as sendMonitorBreak.
std::string sendMonitorUnplug(const MonitorTarget& target, double timeoutSeconds);

}  // namespace n7sim
