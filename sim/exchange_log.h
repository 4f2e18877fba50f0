#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "posix/posix_unique_fd.h"

namespace n7sim {

/// The --log file: one line per command received, written with a single write so that a reader
/// sees every line as soon as the command has been handled.
///   <seconds since start, 6 decimals> TAB <rate in baud> TAB <command> TAB <reply or "-"> LF
/// Command and reply appear as sent, checksum included, without their line ends (and without the
/// noise bytes that --noise puts before a reply). Bytes outside printable ASCII, and the
/// backslash itself, are written as \xHH. The time is when the command was complete on the line.
/// A break sent before a reply has a line of its own, after that command's and with its time:
///   <seconds> TAB <rate> TAB BREAK LF
/// A reply the simulator wrote late (more than a tenth of a millisecond past its due time)
/// has one too, with the time it went out and by how much it was late:
///   <seconds> TAB <rate> TAB LATE <milliseconds, 3 decimals> LF
class ExchangeLog {
 public:
  /// Creates or truncates the file; throws std::runtime_error when it cannot.
  void open(const std::string& path);
  /// True once open() has succeeded.
  bool isOpen() const { return fd_.valid(); }

  /// Writes the line of one command; does nothing while the log is not open. `replied` false
  /// writes "-" in place of the reply.
  void record(std::int64_t sinceStartNs, unsigned baud, std::string_view command, bool replied,
              std::string_view reply);
  /// Writes the line of a break sent on the line.
  void recordBreak(std::int64_t sinceStartNs, unsigned baud);
  /// A line of its own for something done to the line (UNPLUG: the adapter pulled).
  void recordEvent(std::int64_t sinceStartNs, unsigned baud, const char* what);
  /// Writes the line of a reply written `lateNs` past its due time.
  void recordLate(std::int64_t sinceStartNs, unsigned baud, std::int64_t lateNs);

 private:
  void appendEscaped(std::string_view text);
  void startLine(std::int64_t sinceStartNs, unsigned baud);
  void writeLine();

  cadence::UniqueFd fd_;
  std::string line_;
};

}  // namespace n7sim
