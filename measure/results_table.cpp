/*
 * Turns window records and run facts into the text of two CSV tables, one line per call, without
 * touching a file. The row functions format their values as strings, leaving a figure that is not
 * known empty, and hand them to row(), which quotes, joins and ends the line. The headers take the
 * same path, and a value belongs to its column by position alone.
 */
#include "measure/results_table.h"

#include <charconv>
#include <cmath>
#include <initializer_list>

#include "measure/window_figures.h"

namespace cadence {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// Quotes the fields itself, so callers pass raw text; a field already run through csvField() would
// be quoted twice.
std::string row(std::initializer_list<std::string> fields) {
  std::string text;
  bool first = true;
  for (const std::string& field : fields) {
    if (!first) text += ',';
    first = false;
    text += csvField(field);
  }
  text += kLineEnd;
  return text;
}

// A float's shortest text that reads back as the same value: the rate as the run
// state holds it, no digit more.
std::string shortestNumber(float value) {
  // The rate is a count divided by the elapsed time, so an elapsed time of 0 makes it infinite or
  // NaN; the field then stays empty.
  if (!std::isfinite(value)) return {};
  if (value == 0) value = 0;  // no "-0"
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

// The largest 64-bit value has 20 digits, so 24 bytes suffice and the conversion's error code
// needs no check.
std::string count(std::uint64_t value) {
  char text[24];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

// An empty field says the counters were not read at both ends of the window; "0" says they were
// read and did not move.
std::string optionalCount(const std::optional<LineErrorCounts>& counts,
                          std::uint64_t LineErrorCounts::*which) {
  return counts ? count((*counts).*which) : std::string();
}

// Exchange times mean nothing in a window without exchanges: their fields stay empty.
std::string milliseconds(const LatencyFigures& latency, double value) {
  return latency.count == 0 ? std::string() : csvNumber(value, 3);
}

std::string lowLatencyText(const AdapterFacts& adapter) {
  // Unset and false differ: the first leaves the field empty, the second writes "refused".
  if (!adapter.lowLatency) return {};
  return *adapter.lowLatency ? "on" : "refused";
}

std::string lowLatencyNote(const AdapterFacts& adapter) {
  std::string note = adapter.lowLatencyRefusal;
  if (!adapter.lowLatencyRestoreFailure.empty()) {
    if (!note.empty()) note += "; ";
    note += "not restored at close: " + adapter.lowLatencyRestoreFailure;
  }
  return note;
}

}  // namespace

// Text without a comma, quote or line break goes out as it is. Otherwise it is wrapped in quotes
// and each quote inside is doubled: a"b becomes "a""b".
std::string csvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

// Doubling the backslash keeps the result unambiguous: a CR byte becomes \x0D, while a reply that
// holds those four characters becomes \\x0D. Bytes from 0x80 up pass unchanged.
std::string escapeReplyBytes(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size());
  for (const char c : bytes) {
    // Where char is signed, a byte from 0x80 up would be negative, count as a control byte below
    // and index kHex out of bounds.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\') {
      text += "\\\\";
    } else if (byte < 0x20 || byte == 0x7F) {
      text += "\\x";
      text += kHex[byte >> 4];
      text += kHex[byte & 0xF];
    } else {
      text += c;
    }
  }
  return text;
}

std::string csvNumber(double value, int decimals) {
  if (!std::isfinite(value)) return {};
  // A double has up to 309 digits before the point; sign, point and the 3 or 4 decimals used here
  // fit as well.
  char text[400];
  auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  std::string written(text, result.ptr);
  // A small negative value rounds to "-0.000"; the sign of a zero tells nothing.
  if (written.front() == '-' && written.find_first_not_of("-0.") == std::string::npos)
    written.erase(0, 1);
  return written;
}

// Nothing checks the names against windowTableRow(): a column added, dropped or moved here needs
// the same change there.
std::string windowTableHeader() {
  return row({"run_start",
              "pass",
              "baud",
              "command_label",
              "command_sent",
              "exchanges",
              "elapsed_s",
              "rate_per_s",
              "line_limit_per_s",
              "utilisation",
              "exchange_min_ms",
              "exchange_p50_ms",
              "exchange_p90_ms",
              "exchange_p99_ms",
              "exchange_max_ms",
              "turnaround_p50_ms",
              "frame_errors",
              "parity_errors",
              "overruns",
              "breaks",
              "last_reply",
              "replies_cut",
              "mark"});
}

std::string windowTableRow(const WindowRecord& w) {
  const LatencyFigures& t = w.latency;
  return row({w.runStart,
              w.checksumPass ? "checksum" : "plain",
              count(w.baud),
              w.label,
              w.command,
              count(w.exchanges),
              csvNumber(w.elapsedSeconds, 3),
              shortestNumber(w.rate),
              csvNumber(w.lineLimit, 3),
              csvNumber(w.utilisation, 4),
              milliseconds(t, t.minMs),
              milliseconds(t, t.p50Ms),
              milliseconds(t, t.p90Ms),
              milliseconds(t, t.p99Ms),
              milliseconds(t, t.maxMs),
              milliseconds(t, w.turnaroundP50Ms),
              optionalCount(w.lineErrors, &LineErrorCounts::frame),
              optionalCount(w.lineErrors, &LineErrorCounts::parity),
              optionalCount(w.lineErrors, &LineErrorCounts::overrun),
              optionalCount(w.lineErrors, &LineErrorCounts::brk),
              escapeReplyBytes(w.lastReply),
              count(w.cutReplies),
              windowMark(w)});
}

std::string runsTableHeader() {
  return row({"run_start", "program_version", "module_type", "settings", "port_device", "real_path",
              "baud_read_back", "driver", "latency_timer_ms", "low_latency", "low_latency_note",
              "error_counters", "ending"});
}

// Keeps the column order of runsTableHeader(). A baudReadBack of 0 leaves its field empty, but
// latencyTimerMs is an optional, so a timer of 0 ms is written as "0".
std::string runsTableRow(const RunFacts& r) {
  const AdapterFacts& a = r.adapter;
  return row(
      {r.runStart, r.programVersion, r.moduleType, r.settings, a.device, a.realPath,
       a.baudReadBack ? count(a.baudReadBack) : std::string(), a.driver,
       a.latencyTimerMs ? count(static_cast<std::uint64_t>(*a.latencyTimerMs)) : std::string(),
       lowLatencyText(a), lowLatencyNote(a), a.keepsErrorCounters ? "yes" : "no", r.ending});
}

}  // namespace cadence
