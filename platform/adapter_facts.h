#pragma once
// What the serial adapter tells about itself: the facts read when the port is opened. Plain
// values, so that the port can hand them up and the results table and the report can be
// tested on fixed ones.

#include <optional>
#include <string>

namespace cadence {

/// Facts about the serial adapter, read when the port is opened.
struct AdapterFacts {
  std::string device;    ///< the device as configured (N7_COMn)
  std::string realPath;  ///< symlinks resolved (/dev/serial/by-id/... -> /dev/ttyUSB0)
  /// The stable name of the device: the /dev/serial/by-id/ link that leads to it (it
  /// carries the adapter's serial number); empty where the system has none.
  std::string byIdLink;
  std::string driver;  ///< kernel driver name (ftdi_sio, pl2303, ...), empty if unknown
  std::optional<int> latencyTimerMs;     ///< USB adapters: the latency timer during the run
  std::optional<int> latencyTimerOwnMs;  ///< the timer before the port asked for anything
  std::string latencyTimerPath;          ///< the sysfs file it was read from, when it was
  /// A command that lowers the latency timer to 1 ms until the adapter is plugged in again,
  /// for the operator to run; empty when there is none.
  std::string latencyTimerFix;
  std::optional<bool> lowLatency;        ///< whether low-latency mode took; empty if not asked
  std::string lowLatencyRefusal;         ///< why the driver refused it, when it did
  std::string lowLatencyRestoreFailure;  ///< why it could not be given back at close
  /// 16550-type UARTs: the receive FIFO trigger in bytes (sysfs rx_trig_bytes). A reply
  /// shorter than it waits in the FIFO for the UART's receive timeout of four characters.
  std::optional<int> receiveTriggerBytes;     ///< in force during the run
  std::optional<int> receiveTriggerOwnBytes;  ///< before the port lowered it
  std::string receiveTriggerPath;             ///< the sysfs file, when there is one
  std::string receiveTriggerRefusal;          ///< why it was not lowered to 1, when it was not
  std::string receiveTriggerRestoreFailure;   ///< why it could not be given back at close
  /// How the operator lowers the trigger to 1 byte, until the next boot and for good (a
  /// command and a rule for the machine's device manager); empty when there is none.
  std::string receiveTriggerFix;
  unsigned baudReadBack = 0;  ///< the rate the driver reported after the last open
  bool keepsErrorCounters = false;
};

}  // namespace cadence
