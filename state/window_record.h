#pragma once
// What one sampling window found, beside the rate the run state keeps: the figures the
// results table (CSV) and the report are written from. Plain values, so the writers can
// be tested on fixed records. The adapter facts and the line error counts come from the
// port (platform/line_diagnostics.h).

#include <cstdint>
#include <optional>
#include <string>

#include "platform/adapter_facts.h"
#include "platform/line_diagnostics.h"

namespace cadence {

/// Exchange times of one window, in milliseconds (command sent to reply complete).
struct LatencyFigures {
  std::uint64_t count = 0;  ///< exchanges timed (an exchange that spans a stop is not)
  double minMs = 0;
  double p50Ms = 0;
  double p90Ms = 0;
  double p99Ms = 0;
  double maxMs = 0;
};

struct WindowRecord {
  /// The run it belongs to: its start, ISO 8601 local time with offset and milliseconds
  /// (2026-12-24T06:10:51.123+01:00), and the host it ran on.
  std::string runStart;
  std::string host;
  bool checksumPass = 0;  ///< false: the plain pass, true: the pass with checksums
  unsigned baud = 0;
  unsigned baudReadBack = 0;  ///< the rate the driver reported for the window; 0: unknown
  std::string label;          ///< the command's label as in the label table ("DATA %FS", "GCS")
  std::string command;        ///< the command sent, checksum included, without the CR
  std::uint64_t exchanges = 0;
  double elapsedSeconds = 0;
  float rate = 0;          ///< exchanges per second, as the run state records it
  double lineLimit = 0;    ///< exchanges per second the line allows at this baud
  double utilisation = 0;  ///< rate / lineLimit
  double lineTimeMs = 0;   ///< line time of one exchange: (command + reply) bits over baud
  LatencyFigures latency;
  double turnaroundP50Ms = 0;                 ///< median exchange time minus the line time
  std::optional<LineErrorCounts> lineErrors;  ///< empty where the driver keeps none
  std::string lastReply;                      ///< the last reply field, bytes as read
  /// Replies cut short: by the reply timeout, or at 255 bytes without an end, each such
  /// piece counted as a reply and answered with a command of its own.
  std::uint64_t cutReplies = 0;
  /// The rate lies more than 1 % above the line limit: no line carries it.
  bool aboveLineLimit = false;
};

}  // namespace cadence
