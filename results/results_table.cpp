/*
 * Writes the header and the rows of two CSV tables, one line per window and one per run. Every
 * line is put together by row(), which quotes fields where needed and adds the line end, so the
 * callers hand over plain text. A header and its row function are tied together only by the order
 * of their fields: a column added, moved or dropped in one has to change in the other too. A
 * figure that is not known is left as an empty field, so that it cannot be taken for a measured 0.
 */
#include "results/results_table.h"

#include <initializer_list>

#include "results/results_text.h"
#include "results/window_mark.h"

namespace cadence {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// The fields a, "b,c" and an empty one give a,"b,c", and the line end: an empty field still gets
// its comma, which keeps the later columns in place.
std::string row(std::initializer_list<std::string> fields) {
  std::string text;
  // A flag is needed because `text` is still empty after an empty first field; testing that
  // instead would drop the comma and shift the row.
  bool first = true;
  for (const std::string& field : fields) {
    if (!first) text += ',';
    first = false;
    text += csvField(field);
  }
  text += kLineEnd;
  return text;
}

// `which` picks one of the four counts, so a single test covers a missing set: all four fields
// then stay empty, while a set without errors writes zeros.
std::string optionalCount(const std::optional<LineErrorCounts>& counts,
                          std::uint64_t LineErrorCounts::*which) {
  return counts ? countText((*counts).*which) : std::string();
}

// Exchange times mean nothing in a window without exchanges: their fields stay empty.
std::string milliseconds(const LatencyFigures& latency, double value) {
  // The count decides and not the value, so a time of 0 in a window with exchanges is still
  // written, as 0.000.
  return latency.count == 0 ? std::string() : fixedText(value, 3);
}

// Why a setting the port asks for did not take, and why it could not be given back.
std::string refusalNote(const std::string& refusal, const std::string& restoreFailure) {
  // Either reason may be missing. With both, the note reads like "denied; not restored at close:
  // busy"; with neither it is empty.
  std::string note = refusal;
  if (!restoreFailure.empty()) {
    if (!note.empty()) note += "; ";
    note += "not restored at close: " + restoreFailure;
  }
  return note;
}

// The value must not be negative, as the cast would turn -1 into 18446744073709551615.
std::string optionalCount(const std::optional<int>& value) {
  return value ? countText(static_cast<std::uint64_t>(*value)) : std::string();
}

}  // namespace

std::string csvField(std::string_view text) {
  // Only a comma, a quote, CR or LF makes quotes necessary; other text is returned unchanged.
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string quoted = "\"";
  for (const char c : text) {
    // A quote inside the field is doubled, so that a reader does not take it for the end: 5" pipe,
    // long becomes "5"" pipe, long".
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

// These 25 names stand in the order of the 25 fields of windowTableRow().
std::string windowTableHeader() {
  return row({"run_start",
              "host",
              "pass",
              "baud",
              "baud_read_back",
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

// The utilisation is written as a share with four decimals, so 0.8312 here is 83.1 % in the
// report. The turnaround follows the count of timed exchanges like the times before it. The last
// reply has its bytes escaped first, and csvField() then quotes the result if it has to.
std::string windowTableRow(const WindowRecord& w) {
  const LatencyFigures& t = w.latency;
  return row({w.runStart,
              w.host,
              w.checksumPass ? "checksum" : "plain",
              countText(w.baud),
              w.baudReadBack ? countText(w.baudReadBack) : std::string(),
              w.label,
              w.command,
              countText(w.exchanges),
              fixedText(w.elapsedSeconds, 3),
              shortestText(w.rate),
              fixedText(w.lineLimit, 3),
              fixedText(w.utilisation, 4),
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
              countText(w.cutReplies),
              windowMark(w)});
}

// Gives plain text, which row() quotes for the runs table and factsTable() escapes for the page.
std::string joinedDriveFailures(const RunFacts& r) {
  std::string text;
  for (const std::string& why : r.driveFailures) text += (text.empty() ? "" : "; ") + why;
  return text;
}

// These 27 names stand in the order of the 27 fields of runsTableRow().
std::string runsTableHeader() {
  return row({"run_start",
              "host",
              "program_version",
              "module_type",
              "settings",
              "port_device",
              "real_path",
              "first_window_baud_read_back",
              "driver",
              "latency_timer_before_ms",
              "latency_timer_ms",
              "low_latency",
              "low_latency_note",
              "rx_trigger_before_bytes",
              "rx_trigger_bytes",
              "rx_trigger_note",
              "error_counters",
              "ending",
              "port_by_id",
              "run_end",
              "duration_s",
              "drive_failures",
              "report",
              "windows_compared",
              "windows_flagged",
              "change_median_percent",
              "largest_fall_percent"});
}

std::string runsTableRow(const RunFacts& r) {
  const AdapterFacts& a = r.adapter;
  const auto optionalFixed = [](const std::optional<double>& value, int decimals) {
    return value ? fixedText(*value, decimals) : std::string();
  };
  // For the latency timer and the receive trigger the adapter's own value comes first, under the
  // "before" name, and the value during the run second. Without a comparison the last four fields
  // are empty; with one, the two percentages can still be empty on their own while the counts are
  // written.
  return row({r.runStart,
              r.host,
              r.programVersion,
              r.moduleType,
              r.settings,
              a.device,
              a.realPath,
              a.baudReadBack ? countText(a.baudReadBack) : std::string(),
              a.driver,
              optionalCount(a.latencyTimerOwnMs),
              optionalCount(a.latencyTimerMs),
              lowLatencyWord(a),
              refusalNote(a.lowLatencyRefusal, a.lowLatencyRestoreFailure),
              optionalCount(a.receiveTriggerOwnBytes),
              optionalCount(a.receiveTriggerBytes),
              refusalNote(a.receiveTriggerRefusal, a.receiveTriggerRestoreFailure),
              a.keepsErrorCounters ? "yes" : "no",
              r.ending,
              a.byIdLink,
              r.runEnd,
              optionalFixed(r.durationSeconds, 3),
              joinedDriveFailures(r),
              r.report,
              r.change ? countText(r.change->compared) : std::string(),
              r.change ? countText(r.change->flagged) : std::string(),
              r.change ? optionalFixed(r.change->medianPercent, 2) : std::string(),
              r.change ? optionalFixed(r.change->largestFallPercent, 2) : std::string()});
}

}  // namespace cadence
