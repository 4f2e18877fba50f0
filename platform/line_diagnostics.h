#pragma once
// What the serial adapter tells about itself and about the line: the facts read when the
// port is opened and the driver's line error counters. Plain values, so that the port
// can hand them up and the results table and the report can be tested on fixed ones.

#include <cstdint>
#include <optional>
#include <string>

namespace cadence {

/// The line's error counters as the driver keeps them (totals since the driver began
/// counting), or the change of them over one window.
struct LineErrorCounts {
  std::uint64_t frame = 0;
  std::uint64_t parity = 0;
  std::uint64_t overrun = 0;  ///< bytes lost in the adapter or in the driver's buffer
  std::uint64_t brk = 0;
};

/// The change from `before` to `after`. The driver's counters are 32 bits wide and wrap;
/// the change is taken modulo that width.
LineErrorCounts lineErrorChange(const LineErrorCounts& before, const LineErrorCounts& after);

/// Facts about the serial adapter, read when the port is opened.
struct AdapterFacts {
  std::string device;    ///< the device as configured (N7_COMn)
  std::string realPath;  ///< symlinks resolved (/dev/serial/by-id/... -> /dev/ttyUSB0)
  std::string driver;    ///< kernel driver name (ftdi_sio, pl2303, ...), empty if unknown
  std::optional<int> latencyTimerMs;     ///< USB adapters: the latency timer from sysfs
  std::string latencyTimerPath;          ///< the sysfs file it was read from, when it was
  std::optional<bool> lowLatency;        ///< whether low-latency mode took; empty if not asked
  std::string lowLatencyRefusal;         ///< why the driver refused it, when it did
  std::string lowLatencyRestoreFailure;  ///< why it could not be given back at close
  unsigned baudReadBack = 0;
  bool keepsErrorCounters = false;
};

}  // namespace cadence
