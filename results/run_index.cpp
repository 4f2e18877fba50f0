#include "results/run_index.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>

#include "formats/local_time.h"
#include "results/report_markup.h"
#include "results/report_style.h"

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

// The runs of the tables in the order they first appear: the runs table's rows, each a
// run, then the window table's runs that have no row there (killed, or still under way).
std::vector<RunFacts> pastRunFacts(const PastRuns& past) {
  std::vector<RunFacts> runs = past.runs;
  std::set<std::string> known;
  for (const RunFacts& run : runs) known.insert(run.runStart);
  for (const WindowRecord& w : past.windows)
    if (known.insert(w.runStart).second) {
      RunFacts facts;
      facts.runStart = w.runStart;
      runs.push_back(facts);
    }
  return runs;
}

}  // namespace

std::size_t runsStartedAt(const PastRuns& past, const std::string& runStart) {
  std::size_t count = 0;
  for (const RunFacts& run : pastRunFacts(past)) count += run.runStart == runStart;
  return count;
}

std::vector<IndexEntry> indexEntries(const std::string& table, const PastRuns& past,
                                     const RunRecord& current,
                                     const std::vector<std::optional<WindowChange>>& changes,
                                     const std::string& currentReport) {
  std::map<std::string, std::vector<std::optional<WindowChange>>> pastChanges =
      changesOfPastRuns(past);
  std::vector<IndexEntry> entries;
  std::map<std::string, std::size_t> seen;
  for (const RunFacts& run : pastRunFacts(past)) {
    const std::size_t occurrence = ++seen[run.runStart];
    // Runs that share a start share their rows in the window table too: only the first
    // is given them.
    std::vector<std::optional<WindowChange>> runChanges;
    if (occurrence == 1) runChanges = pastChanges[run.runStart];
    entries.push_back({run, reportFileName(table, run.runStart, occurrence), runChanges, false});
  }
  entries.push_back({current.facts, currentReport, changes, true});

  // Newest first: by the moment each started where its start reads, otherwise in place.
  std::vector<std::int64_t> when(entries.size());
  std::int64_t last = std::numeric_limits<std::int64_t>::min();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (const auto moment = parseIso8601(entries[i].facts.runStart)) last = moment->unixSeconds;
    when[i] = last;
  }
  std::vector<std::size_t> order(entries.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = order.size() - 1 - i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return when[a] > when[b]; });
  std::vector<IndexEntry> sorted;
  for (const std::size_t i : order) sorted.push_back(std::move(entries[i]));
  return sorted;
}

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
std::string changeSummary(const std::vector<std::optional<WindowChange>>& changes) {
  std::vector<double> percents;
  std::size_t flagged = 0;
  double largestFall = 0;
  for (const auto& change : changes) {
    if (!change || !std::isfinite(change->changePercent)) continue;
    percents.push_back(change->changePercent);
    if (change->flagged) {
      ++flagged;
      largestFall = std::min(largestFall, change->changePercent);
    }
  }
  if (percents.empty()) return "<td class=\"change none\">no earlier run</td>";
  std::sort(percents.begin(), percents.end());
  const std::size_t n = percents.size();
  const double median = n % 2 ? percents[n / 2] : (percents[n / 2 - 1] + percents[n / 2]) / 2;
  std::string text = "median " + signedPercent(median) + ", " + std::to_string(flagged) + " of " +
                     std::to_string(n) + " window" + (n == 1 ? "" : "s") + " beyond the noise";
  if (largestFall < 0) text += "; largest fall " + signedPercent(largestFall);
  return std::string("<td class=\"change") + (flagged ? " flagged" : "") +
         (largestFall < 0 ? " fall" : "") + "\">" + text + "</td>";
}

std::string endingText(const RunFacts& facts, bool current) {
  if (!facts.ending.empty()) return escapeMarkup(facts.ending);
  return current ? "under way" : "not recorded (the run did not end in order)";
}

}  // namespace

std::string renderIndex(const std::string& table, const std::vector<IndexEntry>& entries) {
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      // Nothing in the page may fetch or run anything; links lead only to the reports.
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src "
      "'unsafe-inline'\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<meta name=\"color-scheme\" content=\"light dark\">\n<title>cadencemeter: runs of " +
      escapeMarkup(table) + "</title>\n<style>\n" + reportStyle() +
      "</style>\n</head>\n<body>\n<header><h1>Runs of " + escapeMarkup(table) +
      "</h1>\n<p class=\"sub\">" + std::to_string(entries.size()) + " run" +
      (entries.size() == 1 ? "" : "s") +
      ", newest first. Each has its own report; the change is against the last comparable run "
      "of each window.</p></header>\n";
  out +=
      "<div class=\"scroll\"><table class=\"runs\" id=\"runs\">\n<thead><tr><th>Started</th>"
      "<th>Module type</th><th>Settings</th><th>Ending</th><th>Report</th><th>Change</th></tr>"
      "</thead>\n<tbody>\n";
  for (const IndexEntry& e : entries) {
    out += "<tr><td class=\"start\">" + orDash(e.facts.runStart) + "</td><td>" +
           orDash(e.facts.moduleType) + "</td><td>" + orDash(e.facts.settings) + "</td><td>" +
           endingText(e.facts, e.current) + "</td><td><a href=\"" + escapeMarkup(linkTo(e.report)) +
           "\">" + escapeMarkup(e.report) + "</a></td>" + changeSummary(e.changes) + "</tr>\n";
  }
  out += "</tbody>\n</table></div>\n";
  out +=
      "<p class=\"note\">A run appears here once it has measured a window or ended. A change "
      "is counted beyond the noise where it lies outside the spread the two windows' own "
      "exchange times and counts allow.</p>\n";
  return out + "</body>\n</html>\n";
}

}  // namespace cadence
