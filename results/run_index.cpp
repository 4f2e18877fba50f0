#include "results/run_index.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <string_view>

#include "results/report_markup.h"
#include "results/report_style.h"
#include "results/table_reader.h"

namespace cadence {

std::string reportFileName(const std::string& table, const std::string& runStart,
                           std::size_t occurrence) {
  std::string name = table + "-";
  for (const char c : runStart)
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' ||
        c == '+' || c == '_' || c == '.')
      name += c;
  if (occurrence > 1) name += "-" + std::to_string(occurrence);
  return name + ".html";
}

std::string indexFileName(const std::string& table) { return table + ".html"; }

namespace {

// A file name as the relative link to it: bytes outside the unreserved ones as %HH.
std::string linkTo(const std::string& name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string link;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' ||
        c == '.' || c == '_' || c == '~' || c == '+')
      link += c;
    else
      link += std::string("%") + kHex[byte >> 4] + kHex[byte & 0xF];
  }
  return link;
}

std::string signedPercent(double percent) {
  const std::string number = fixedDecimal(percent, 1);
  return (number.front() == '-' || number == "0.0" ? "" : "+") + number + "\u2009%";
}

// The run's change against the runs before it, in a few words: the median change of the
// windows compared, how many lay outside the noise, and the largest fall among those.
std::string changeSummary(const std::optional<ChangeSummary>& change) {
  if (!change) return "<td class=\"change none\">not recorded</td>";
  if (change->compared == 0 || !change->medianPercent)
    return "<td class=\"change none\">no earlier run</td>";
  const std::size_t n = change->compared;
  std::string text = "median " + signedPercent(*change->medianPercent) + ", " +
                     std::to_string(change->flagged) + " of " + std::to_string(n) + " window" +
                     (n == 1 ? "" : "s") + " beyond the noise";
  const std::optional<double> fall = change->largestFallPercent;
  if (fall) text += "; largest fall " + signedPercent(-*fall);
  return std::string("<td class=\"change") + (change->flagged ? " flagged" : "") +
         (fall ? " fall" : "") + "\">" + text + "</td>";
}

std::string endingText(const RunFacts& facts, bool current) {
  if (!facts.ending.empty()) return escapeMarkup(facts.ending);
  return current ? "under way" : "not recorded (the run did not end in order)";
}

}  // namespace

std::string indexRow(const IndexEntry& e) {
  return "<tr><td class=\"start\">" + orDash(e.facts.runStart) + "</td><td>" +
         orDash(e.facts.host) + "</td><td>" + orDash(e.facts.moduleType) + "</td><td class=\"settings\">" + orDash(e.facts.settings) +
         "</td><td>" + endingText(e.facts, e.current) + "</td><td><a href=\"" +
         escapeMarkup(linkTo(e.report)) + "\">" + escapeMarkup(e.report) + "</a></td>" +
         changeSummary(e.change) + "</tr>\n";
}

namespace {

std::string indexHead(const std::string& table, std::size_t runs) {
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         // Nothing in the page may fetch or run anything; links lead only to the reports.
         "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src "
         "'unsafe-inline'\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         "<meta name=\"color-scheme\" content=\"light dark\">\n<title>cadencemeter: runs of " +
         escapeMarkup(table) + "</title>\n<style>\n" + reportStyle() +
         "</style>\n</head>\n<body>\n<header><h1>Runs of " + escapeMarkup(table) +
         "</h1>\n<p class=\"sub\">" + std::to_string(runs) + " run" + (runs == 1 ? "" : "s") +
         ", newest first. Each has its own report; the change is against the last comparable "
         "run of each window.</p></header>\n"
         "<div class=\"scroll\"><table class=\"runs\" id=\"runs\">\n<thead><tr><th>Started</th>"
         "<th>Host</th><th>Module type</th><th>Settings</th><th>Ending</th><th>Report</th>"
         "<th>Change</th></tr></thead>\n<tbody>\n";
}

std::string indexFoot() {
  return "</tbody>\n</table></div>\n"
         "<p class=\"note\">A run appears here once it has measured a window or ended. A change "
         "is counted beyond the noise where it lies outside the spread the two windows&#39; own "
         "counts and exchange times allow; it is worked out when the run ends.</p>\n"
         "</body>\n</html>\n";
}

// The few texts of a run that its row shows, packed into one text so that a table of
// many thousand runs costs a few hundred bytes a run while the page is written.
constexpr char kSeparator = '\x1f';

void pack(std::string& arena, const IndexEntry& e) {
  const auto put = [&](const std::string& text) { (arena += text) += kSeparator; };
  const auto number = [&](const std::optional<double>& value) {
    put(value ? std::to_string(*value) : std::string());
  };
  put(e.facts.runStart);
  put(e.facts.host);
  put(e.facts.moduleType);
  put(e.facts.settings);
  put(e.facts.ending);
  put(e.report);
  put(e.change ? "1" : "");
  if (e.change) {
    put(std::to_string(e.change->compared));
    put(std::to_string(e.change->flagged));
    number(e.change->medianPercent);
    number(e.change->largestFallPercent);
  }
}

IndexEntry unpack(std::string_view packed) {
  std::vector<std::string_view> parts;
  for (std::size_t at = 0; at < packed.size();) {
    const std::size_t end = packed.find(kSeparator, at);
    parts.push_back(packed.substr(at, end - at));
    at = end + 1;
  }
  IndexEntry e;
  e.facts.runStart = parts[0];
  e.facts.host = parts[1];
  e.facts.moduleType = parts[2];
  e.facts.settings = parts[3];
  e.facts.ending = parts[4];
  e.report = parts[5];
  if (!parts[6].empty()) {
    const auto number = [&](std::string_view text) -> std::optional<double> {
      if (text.empty()) return std::nullopt;
      return std::stod(std::string(text));
    };
    ChangeSummary change;
    change.compared = std::stoul(std::string(parts[7]));
    change.flagged = std::stoul(std::string(parts[8]));
    change.medianPercent = number(parts[9]);
    change.largestFallPercent = number(parts[10]);
    e.change = change;
  }
  return e;
}

}  // namespace

std::string renderIndex(const std::string& table, const std::vector<std::string>& rows) {
  std::string out = indexHead(table, rows.size());
  for (const std::string& row : rows) out += row;
  return out + indexFoot();
}

void writeIndex(OutputFile& out, const std::string& table, InputFile* runsTable,
                const std::vector<RunFacts>& unended, const IndexEntry& current,
                std::vector<std::string>& problems) {
  struct Place {
    std::int64_t start;   // milliseconds; a start that does not read keeps the one before
    std::size_t at, end;  // its packed texts in the arena
  };
  std::vector<Place> places;
  std::string arena;
  std::int64_t last = std::numeric_limits<std::int64_t>::min();
  const auto add = [&](const IndexEntry& e) {
    if (const auto start = runStartMilliseconds(e.facts.runStart)) last = *start;
    const std::size_t at = arena.size();
    pack(arena, e);
    places.push_back({last, at, arena.size()});
  };
  std::set<std::pair<std::string, std::string>> recorded;
  if (runsTable) {
    readRunsTable(
        *runsTable,
        [&](RunFacts&& facts) {
          if (sameRun(facts, current.facts)) return;
          IndexEntry e;
          e.report = facts.report.empty() ? reportFileName(table, facts.runStart) : facts.report;
          e.change = facts.change;
          e.facts = std::move(facts);
          if (!unended.empty()) recorded.emplace(e.facts.host, e.facts.runStart);
          add(e);
        },
        problems);
  }
  for (const RunFacts& facts : unended) {
    if (sameRun(facts, current.facts) || recorded.contains({facts.host, facts.runStart})) continue;
    IndexEntry e;
    e.facts = facts;
    e.report = reportFileName(table, facts.runStart);
    add(e);
  }
  add(current);
  std::stable_sort(places.begin(), places.end(), [](const Place& a, const Place& b) {
    return a.start != b.start ? a.start > b.start : a.at > b.at;
  });
  out.write(indexHead(table, places.size()));
  for (const Place& p : places) {
    IndexEntry e = unpack(std::string_view(arena).substr(p.at, p.end - p.at));
    e.current = current.current && sameRun(e.facts, current.facts);
    out.write(indexRow(e));
  }
  out.write(indexFoot());
}

}  // namespace cadence
