#include "results/table_reader.h"

#include <charconv>
#include <cmath>
#include <map>
#include <optional>

namespace cadence {

std::vector<std::vector<std::string>> readCsv(std::string_view text) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string field;
  bool quoted = false, fieldStarted = false;
  const auto endRow = [&] {
    row.push_back(std::move(field));
    field.clear();
    rows.push_back(std::move(row));
    row.clear();
    fieldStarted = false;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c != '"') {
        field += c;
      } else if (i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else {
        quoted = false;
      }
      continue;
    }
    if (c == '"' && field.empty()) {
      quoted = fieldStarted = true;
    } else if (c == ',') {
      row.push_back(std::move(field));
      field.clear();
      fieldStarted = true;
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      ++i;
      endRow();
    } else if (c == '\n') {
      endRow();
    } else {
      field += c;
      fieldStarted = true;
    }
  }
  if (fieldStarted || !field.empty() || !row.empty()) endRow();
  return rows;
}

namespace {

// The fields of one row by their column names.
class Row {
 public:
  Row(const std::map<std::string, std::size_t>& columns, const std::vector<std::string>& fields)
      : columns_(columns), fields_(fields) {}

  const std::string* text(const std::string& name) const {
    const auto at = columns_.find(name);
    if (at == columns_.end() || at->second >= fields_.size()) return nullptr;
    return &fields_[at->second];
  }

  // An empty field reads as `empty`; a field that is missing or not a number as nothing.
  template <class Number>
  std::optional<Number> number(const std::string& name, Number empty = 0) const {
    const std::string* field = text(name);
    if (!field) return std::nullopt;
    if (field->empty()) return empty;
    Number value{};
    const char* end = field->data() + field->size();
    const auto [stop, error] = std::from_chars(field->data(), end, value);
    if (error != std::errc() || stop != end) return std::nullopt;
    return value;
  }

 private:
  const std::map<std::string, std::size_t>& columns_;
  const std::vector<std::string>& fields_;
};

// Calls `each` with every row after the header; the header is the first row.
template <class Each>
void forEachRow(std::string_view text, Each each) {
  const std::vector<std::vector<std::string>> rows = readCsv(text);
  if (rows.empty()) return;
  std::map<std::string, std::size_t> columns;
  for (std::size_t i = 0; i < rows[0].size(); ++i) columns.emplace(rows[0][i], i);
  for (std::size_t i = 1; i < rows.size(); ++i) {
    if (rows[i].size() < rows[0].size()) continue;  // cut off
    each(Row(columns, rows[i]));
  }
}

}  // namespace

std::vector<WindowRecord> readWindowTable(std::string_view text) {
  std::vector<WindowRecord> windows;
  forEachRow(text, [&](const Row& row) {
    const std::string *start = row.text("run_start"), *pass = row.text("pass"),
                      *label = row.text("command_label"), *sent = row.text("command_sent");
    if (!start || !pass || !label || !sent || start->empty()) return;
    if (*pass != "plain" && *pass != "checksum") return;
    const auto baud = row.number<unsigned>("baud");
    const auto exchanges = row.number<std::uint64_t>("exchanges");
    const auto elapsed = row.number<double>("elapsed_s");
    const auto rate = row.number<float>("rate_per_s");
    const auto limit = row.number<double>("line_limit_per_s");
    const auto utilisation = row.number<double>("utilisation");
    const auto minMs = row.number<double>("exchange_min_ms");
    const auto p50Ms = row.number<double>("exchange_p50_ms");
    const auto p90Ms = row.number<double>("exchange_p90_ms");
    const auto p99Ms = row.number<double>("exchange_p99_ms");
    const auto maxMs = row.number<double>("exchange_max_ms");
    const auto turnaround = row.number<double>("turnaround_p50_ms");
    if (!baud || !exchanges || !elapsed || !rate || !limit || !utilisation || !minMs || !p50Ms ||
        !p90Ms || !p99Ms || !maxMs || !turnaround)
      return;
    WindowRecord w;
    w.runStart = *start;
    w.checksumPass = *pass == "checksum";
    w.baud = *baud;
    w.label = *label;
    w.command = *sent;
    w.exchanges = *exchanges;
    w.elapsedSeconds = *elapsed;
    w.rate = *rate;
    w.lineLimit = *limit;
    w.utilisation = *utilisation;
    // The table keeps no count of the exchanges timed: every exchange is taken as timed,
    // none where the exchange times are empty.
    w.latency = {row.text("exchange_p50_ms")->empty() ? 0 : *exchanges,
                 *minMs,
                 *p50Ms,
                 *p90Ms,
                 *p99Ms,
                 *maxMs};
    w.turnaroundP50Ms = *turnaround;
    w.lineTimeMs = *limit > 0 ? 1000.0 / *limit : 0;
    windows.push_back(std::move(w));
  });
  return windows;
}

std::vector<RunFacts> readRunsTable(std::string_view text) {
  std::vector<RunFacts> runs;
  forEachRow(text, [&](const Row& row) {
    const std::string* start = row.text("run_start");
    if (!start || start->empty()) return;
    RunFacts f;
    f.runStart = *start;
    const auto take = [&](const char* name, std::string& into) {
      if (const std::string* field = row.text(name)) into = *field;
    };
    take("program_version", f.programVersion);
    take("module_type", f.moduleType);
    take("settings", f.settings);
    take("port_device", f.adapter.device);
    take("ending", f.ending);
    runs.push_back(std::move(f));
  });
  return runs;
}

}  // namespace cadence
