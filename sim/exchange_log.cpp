/*
 * Builds each log line in one reused buffer and appends it to the file. The order is fixed:
 * startLine replaces the old content with time and rate, the remaining fields are appended, and
 * writeLine adds the line feed and writes. Because the buffer is shared, two calls must not
 * overlap.
 */
#include "exchange_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace n7sim {

void ExchangeLog::open(const std::string& path) {
  fd_.reset(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!fd_.valid())
    throw std::runtime_error("cannot open log " + path + ": " + std::strerror(errno));
  line_.reserve(1024);
}

void ExchangeLog::appendEscaped(std::string_view text) {
  constexpr char kHexDigits[] = "0123456789ABCDEF";
  for (char c : text) {
    // The unsigned code keeps bytes from 0x80 up from turning negative where char is signed. Tabs
    // and line feeds in a text are escaped too, a tab as \x09, so they cannot split a field or a
    // line.
    const auto code = static_cast<unsigned char>(c);
    if (code < 0x20 || code >= 0x7F || c == '\\') {
      line_.append("\\x");
      line_.push_back(kHexDigits[code >> 4]);
      line_.push_back(kHexDigits[code & 0xFu]);
    } else {
      line_.push_back(c);
    }
  }
}

void ExchangeLog::startLine(std::int64_t sinceStartNs, unsigned baud) {
  char head[64];
  // Microseconds are cut, not rounded, and padded to six digits: 5,000,042,900 ns gives 5.000042.
  const int n =
      std::snprintf(head, sizeof head, "%" PRId64 ".%06" PRId64 "\t%u\t",
                    sinceStartNs / 1'000'000'000, (sinceStartNs % 1'000'000'000) / 1000, baud);
  line_.assign(head, static_cast<std::size_t>(n));
}

void ExchangeLog::writeLine() {
  line_.push_back('\n');
  // A lost log line must not stop the simulator; the tests that read the log will notice.
  const ssize_t written = ::write(fd_.get(), line_.data(), line_.size());
  (void)written;
}

void ExchangeLog::record(std::int64_t sinceStartNs, unsigned baud, std::string_view command,
                         bool replied, std::string_view reply) {
  if (!fd_.valid()) return;
  startLine(sinceStartNs, baud);
  appendEscaped(command);
  line_.push_back('\t');
  // When replied is false, reply may still hold an earlier answer, so it is not looked at.
  if (replied)
    appendEscaped(reply);
  else
    line_.push_back('-');
  writeLine();
}

void ExchangeLog::recordBreak(std::int64_t sinceStartNs, unsigned baud) {
  recordEvent(sinceStartNs, baud, "BREAK");
}

void ExchangeLog::recordEvent(std::int64_t sinceStartNs, unsigned baud, const char* what) {
  if (!fd_.valid()) return;
  startLine(sinceStartNs, baud);
  // The word goes in unescaped, so it must hold no tab or line feed.
  line_.append(what);
  writeLine();
}

void ExchangeLog::recordLate(std::int64_t sinceStartNs, unsigned baud, std::int64_t lateNs) {
  if (!fd_.valid()) return;
  startLine(sinceStartNs, baud);
  char late[32];
  // Nanoseconds become rounded milliseconds: 1,234,567 gives "LATE 1.235".
  const int n = std::snprintf(late, sizeof late, "LATE %.3f", static_cast<double>(lateNs) / 1e6);
  line_.append(late, static_cast<std::size_t>(n));
  writeLine();
}

}  // namespace n7sim
