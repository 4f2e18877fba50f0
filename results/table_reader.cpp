/*
 * Reads the two results tables back, one row at a time. TableRows takes the first record as the
 * header and hands out the body rows of the same width; fields are then looked up by column name,
 * gathered into a record and passed to the caller's `take`. BadRow is caught inside the reading
 * loops, which note its text in `problems` and go on, so a bad row costs only itself.
 * readResultsTables() runs both readers over texts in memory and joins their records by host and
 * run start.
 */
#include "results/table_reader.h"

#include <charconv>
#include <map>
#include <stdexcept>

namespace cadence {

namespace {

// The columns of a table by the names in its header row.
class Columns {
 public:
  explicit Columns(const std::vector<std::string>& header) : header_(header) {
    // emplace() does not overwrite, so a name that stands twice in the header means its first
    // column.
    for (std::size_t i = 0; i < header.size(); ++i) index_.emplace(header[i], i);
  }

  bool has(const std::string& name) const { return index_.contains(name); }
  const std::vector<std::string>& header() const { return header_; }

  /// The field of `name` in `fields`; empty when the table has no such column.
  const std::string& field(const std::vector<std::string>& fields, const std::string& name) const {
    // Static, because field() returns a reference that must outlive the call.
    static const std::string kNone;
    const auto at = index_.find(name);
    // The index comes from the header, so `fields` must be as long as the header;
    // checkFieldCount() sees to that before a row gets here.
    return at == index_.end() ? kNone : fields[at->second];
  }

 private:
  std::vector<std::string> header_;
  std::map<std::string, std::size_t> index_;
};

// A row that cannot be read; its text says why.
struct BadRow : std::runtime_error {
  using std::runtime_error::runtime_error;
};

template <class Number>
Number parsed(const std::string& text, const std::string& column) {
  Number value{};
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  // The whole text must be the number: "12x" stops from_chars() at the x, short of `end`, and is
  // refused, as is a value too large for Number.
  if (text.empty() || result.ec != std::errc() || result.ptr != end)
    throw BadRow(column + " is not a number: \"" + text + "\"");
  return value;
}

// Only an empty field, or a column the table lacks, counts as absent. Text that is there but is no
// number still throws BadRow and costs the row.
template <class Number>
std::optional<Number> optionalNumber(const std::string& text, const std::string& column) {
  if (text.empty()) return std::nullopt;
  return parsed<Number>(text, column);
}

// Fills a window from one row, or throws BadRow at the first field it cannot accept, so the caller
// gets a whole window or none.
WindowRecord windowOf(const Columns& columns, const std::vector<std::string>& fields) {
  const auto field = [&](const char* name) -> const std::string& {
    return columns.field(fields, name);
  };
  WindowRecord w;
  w.runStart = field("run_start");
  if (w.runStart.empty()) throw BadRow("run_start is empty");
  w.host = field("host");
  const std::string& pass = field("pass");
  if (pass != "plain" && pass != "checksum") throw BadRow("pass is \"" + pass + "\"");
  w.checksumPass = pass == "checksum";
  w.baud = parsed<unsigned>(field("baud"), "baud");
  w.label = field("command_label");
  w.command = field("command_sent");
  w.exchanges = parsed<std::uint64_t>(field("exchanges"), "exchanges");
  w.elapsedSeconds = parsed<double>(field("elapsed_s"), "elapsed_s");
  w.rate = parsed<float>(field("rate_per_s"), "rate_per_s");
  // Unlike the figures above, these two may be empty, and then read as 0.
  w.lineLimit = optionalNumber<double>(field("line_limit_per_s"), "line_limit_per_s").value_or(0);
  w.utilisation = optionalNumber<double>(field("utilisation"), "utilisation").value_or(0);

  // Exchange times are written only for a window that timed exchanges.
  struct Time {
    const char* column;
    double LatencyFigures::*member;
  };
  // Pairs each column with the field it fills, so that one loop reads all five.
  static constexpr Time kTimes[] = {{"exchange_min_ms", &LatencyFigures::minMs},
                                    {"exchange_p50_ms", &LatencyFigures::p50Ms},
                                    {"exchange_p90_ms", &LatencyFigures::p90Ms},
                                    {"exchange_p99_ms", &LatencyFigures::p99Ms},
                                    {"exchange_max_ms", &LatencyFigures::maxMs}};
  bool timed = false;
  for (const Time& t : kTimes) {
    if (const auto ms = optionalNumber<double>(field(t.column), t.column)) {
      w.latency.*t.member = *ms;
      timed = true;
    }
  }
  // The table's exchange count stands in for the number of times measured, and only if at least
  // one time was written; otherwise the latency count is left alone.
  if (timed) w.latency.count = w.exchanges;
  w.turnaroundP50Ms =
      optionalNumber<double>(field("turnaround_p50_ms"), "turnaround_p50_ms").value_or(0);

  const auto frame = optionalNumber<std::uint64_t>(field("frame_errors"), "frame_errors");
  const auto parity = optionalNumber<std::uint64_t>(field("parity_errors"), "parity_errors");
  const auto overrun = optionalNumber<std::uint64_t>(field("overruns"), "overruns");
  const auto brk = optionalNumber<std::uint64_t>(field("breaks"), "breaks");
  // All four counts or none: if one is empty, lineErrors stays unset, which keeps "not counted"
  // apart from four counts of 0.
  if (frame && parity && overrun && brk) {
    w.lineErrors = LineErrorCounts{};
    w.lineErrors->frame = *frame;
    w.lineErrors->parity = *parity;
    w.lineErrors->overrun = *overrun;
    w.lineErrors->brk = *brk;
  }
  w.lastReply = unescapeReplyBytes(field("last_reply"));
  // Tables from before these columns have none: their windows read as unmarked.
  w.cutReplies = optionalNumber<std::uint64_t>(field("replies_cut"), "replies_cut").value_or(0);
  // Searched for, not compared, because the mark may join two reasons, as in "replies cut; above
  // line limit".
  w.aboveLineLimit = field("mark").find("above line limit") != std::string::npos;
  return w;
}

void checkFieldCount(const Columns& columns, const CsvRecord& record) {
  if (record.fields.size() != columns.header().size())
    throw BadRow(std::to_string(record.fields.size()) + " fields, the header has " +
                 std::to_string(columns.header().size()));
}

// The records of a table after its header, one at a time; a record that repeats the
// header (two runs that started a table at the same moment can both write it) is passed
// over, and so is one whose field count is not the header's (named in `problems`).
class TableRows {
 public:
  // Reads the header at once, so columns() can be asked before the first next(). `input` and
  // `problems` must outlive this object, which keeps a reference to the list.
  TableRows(InputFile& input, std::string table, std::vector<std::string>& problems)
      : reader_(input), table_(std::move(table)), problems_(problems) {
    CsvRecord header;
    // Without a header columns_ stays empty, and next() then gives no rows.
    if (!reader_.next(header)) {
      problems_.push_back(table_ + ": no header row");
      return;
    }
    columns_.emplace(header.fields);
  }

  const std::optional<Columns>& columns() const { return columns_; }

  /// The next row of the body; false at the end.
  bool next(CsvRecord& record) {
    if (!columns_) return false;
    while (reader_.next(record)) {
      // Only an exact repeat is passed over; a header with other names goes on as an ordinary row.
      if (record.fields == columns_->header()) continue;
      try {
        checkFieldCount(*columns_, record);
      } catch (const BadRow& bad) {
        problem(record, bad.what());
        continue;
      }
      return true;
    }
    // Asked after the last record, since only then is it known whether the text ended within
    // quotes.
    if (reader_.unterminated())
      problems_.push_back(table_ + ": the text ends inside a quoted field");
    return false;
  }

  void problem(const CsvRecord& record, const std::string& what) {
    problems_.push_back(table_ + " line " + std::to_string(record.line) + ": " + what);
  }

 private:
  CsvReader reader_;
  std::string table_;
  std::vector<std::string>& problems_;
  std::optional<Columns> columns_;
};

// The lenient counterpart of optionalNumber(): text that is no number gives nothing instead of
// throwing, so a runs row with an unreadable figure keeps its other facts.
std::optional<double> optionalDouble(const std::string& text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  if (text.empty() || result.ec != std::errc() || result.ptr != end) return std::nullopt;
  return value;
}

}  // namespace

std::string unescapeReplyBytes(std::string_view text) {
  const auto hexValue = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both backslashes are consumed together, so the second cannot begin an escape of its own:
    // \\x41 gives a backslash and the text x41, not a backslash and an A.
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
      bytes += '\\';
      ++i;
    } else if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' &&
               hexValue(text[i + 2]) >= 0 && hexValue(text[i + 3]) >= 0) {
      // \x0D gives 0 * 16 + 13 = 13. An escape cut short, such as \x4 at the end of the text,
      // fails the test above and is kept as it stands.
      bytes += static_cast<char>(hexValue(text[i + 2]) * 16 + hexValue(text[i + 3]));
      i += 3;
    } else {
      bytes += text[i];
    }
  }
  return bytes;
}

std::optional<std::int64_t> runStartMilliseconds(std::string_view text) {
  // YYYY-MM-DDTHH:MM:SS[.mmm]+HH:MM, every position fixed.
  std::int64_t milliseconds = 0;
  // Declared outside the block because `text` is made to view it and is read until the end of the
  // function.
  std::string whole;
  // The 25 characters of the fixed shape and 4 for ".mmm". The fraction is read and cut out, so
  // one shape check serves both forms.
  if (text.size() == 29 && text[19] == '.') {
    for (std::size_t i = 20; i < 23; ++i) {
      if (text[i] < '0' || text[i] > '9') return std::nullopt;
      milliseconds = milliseconds * 10 + (text[i] - '0');
    }
    whole = std::string(text.substr(0, 19)) + std::string(text.substr(23));
    text = whole;
  }
  static constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:dd+dd:dd";
  if (text.size() != kShape.size()) return std::nullopt;
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    const char c = text[i];
    const bool ok = kShape[i] == 'd'   ? c >= '0' && c <= '9'
                    : kShape[i] == '+' ? c == '+' || c == '-'
                                       : c == kShape[i];
    if (!ok) return std::nullopt;
  }
  const auto number = [&](std::size_t at, std::size_t digits) {
    std::int64_t value = 0;
    for (std::size_t i = at; i < at + digits; ++i) value = value * 10 + (text[i] - '0');
    return value;
  };
  const std::int64_t year = number(0, 4), month = number(5, 2), day = number(8, 2);
  const std::int64_t hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
  // In minutes. The sign covers hours and minutes alike: -03:30 is -210.
  const std::int64_t offset = (number(20, 2) * 60 + number(23, 2)) * (text[19] == '-' ? -1 : 1);
  // Second 60 is let through for a leap second and counts as the first second of the next minute.
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
    return std::nullopt;
  // Days since 1970-01-01 of a date in the proleptic Gregorian calendar, counted from
  // March so that the leap day ends the year.
  const std::int64_t y = year - (month <= 2 ? 1 : 0);
  // Rounds down for negative years too: y is -1 for January of year 0, and plain division would
  // put it in era 0 instead of -1.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yearOfEra = y - era * 400;
  // Months count from March as 0, and (153 * m + 2) / 5 is the number of days before month m.
  // December 24 has m = 9: 1379 / 5 = 275, plus 23 is day 298.
  const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // An era of 400 years has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
  // For 2026-12-24: 5 * 146097 + 9794 - 719468 = 20811.
  const std::int64_t days = era * 146097 + dayOfEra - 719468;
  // Local time is ahead of UTC by the offset, so it is subtracted: 06:10:51+01:00 is 05:10:51 UTC.
  return (days * 86400 + hour * 3600 + minute * 60 + second - offset * 60) * 1000 + milliseconds;
}

void readWindowTable(InputFile& input, const std::function<void(WindowRecord&&)>& take,
                     std::vector<std::string>& problems) {
  TableRows rows(input, "window table", problems);
  if (!rows.columns()) return;
  // Checked once up front because a missing column reads as empty fields: most would fail row
  // after row, and command_sent would pass unnoticed as an empty command. The first one missing
  // ends the reading.
  for (const char* name :
       {"run_start", "pass", "baud", "command_sent", "exchanges", "elapsed_s", "rate_per_s"}) {
    if (!rows.columns()->has(name)) {
      problems.push_back(std::string("window table: no column ") + name);
      return;
    }
  }
  CsvRecord record;
  while (rows.next(record)) {
    try {
      take(windowOf(*rows.columns(), record.fields));
    } catch (const BadRow& bad) {
      rows.problem(record, bad.what());
    }
  }
}

void readRunsTable(InputFile& input, const std::function<void(RunFacts&&)>& take,
                   std::vector<std::string>& problems) {
  TableRows rows(input, "runs table", problems);
  if (!rows.columns()) return;
  if (!rows.columns()->has("run_start")) {
    problems.push_back("runs table: no column run_start");
    return;
  }
  CsvRecord record;
  while (rows.next(record)) {
    const auto field = [&](const char* name) -> const std::string& {
      return rows.columns()->field(record.fields, name);
    };
    // The only field a run must have. The others stay empty when their column is missing.
    if (field("run_start").empty()) {
      rows.problem(record, "run_start is empty");
      continue;
    }
    RunFacts facts;
    facts.runStart = field("run_start");
    facts.host = field("host");
    facts.programVersion = field("program_version");
    facts.moduleType = field("module_type");
    facts.settings = field("settings");
    facts.adapter.device = field("port_device");
    facts.adapter.realPath = field("real_path");
    facts.adapter.driver = field("driver");
    facts.adapter.byIdLink = field("port_by_id");
    facts.ending = field("ending");
    facts.runEnd = field("run_end");
    facts.durationSeconds = optionalDouble(field("duration_s"));
    facts.report = field("report");
    // windows_compared decides whether the run has a change summary at all; without it the other
    // change columns are not looked at.
    if (const auto compared = optionalDouble(field("windows_compared"))) {
      ChangeSummary change;
      change.compared = static_cast<std::size_t>(*compared);
      change.flagged =
          static_cast<std::size_t>(optionalDouble(field("windows_flagged")).value_or(0));
      change.medianPercent = optionalDouble(field("change_median_percent"));
      change.largestFallPercent = optionalDouble(field("largest_fall_percent"));
      facts.change = change;
    }
    take(std::move(facts));
  }
}

ResultsTables readResultsTables(std::string_view windowTable, std::string_view runsTable) {
  ResultsTables tables;
  // Holds indexes, not pointers, because tables.runs moves its elements as it grows. For the same
  // reason a reference from runFor() is good only until the next run is added.
  std::map<std::pair<std::string, std::string>, std::size_t> runOf;  // (host, start) -> index
  const auto runFor = [&](const std::string& host, const std::string& start) -> RunRecord& {
    // The size before the insertion is the index the new run will get; for a known key emplace()
    // changes nothing and gives the old index.
    const auto [at, added] = runOf.emplace(std::pair(host, start), tables.runs.size());
    if (added) {
      tables.runs.emplace_back();
      tables.runs.back().facts.runStart = start;
      tables.runs.back().facts.host = host;
    }
    return tables.runs[at->second];
  };
  TextInput windows(windowTable);
  readWindowTable(
      windows,
      [&](WindowRecord&& w) { runFor(w.host, w.runStart).windows.push_back(std::move(w)); },
      tables.problems);
  if (runsTable.empty()) return tables;
  TextInput runs(runsTable);
  // A run without windows is added here, after those that have some. A second row for the same
  // host and start replaces the facts of the first.
  readRunsTable(
      runs, [&](RunFacts&& facts) { runFor(facts.host, facts.runStart).facts = std::move(facts); },
      tables.problems);
  return tables;
}

}  // namespace cadence
