/*
 * Builds the HTML page that lists the runs of one table. Past runs are compared with the history
 * and sorted, each entry is made into a finished table row, and the page is then wrapped around
 * the rows. The steps are separate so that the caller can make the rows of past runs once, when a
 * run begins, and add only a fresh row for the current run at each rewrite.
 */
#include "results/run_index.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "results/report_markup.h"
#include "results/report_style.h"
#include "results/table_reader.h"

namespace cadence {

// Characters outside the kept set are dropped from the start time, so T10:20:30+02:00 becomes
// T102030+0200; the table name goes in unfiltered. An occurrence of 2 adds "-2" before the
// extension.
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

std::vector<IndexEntry> historyEntries(const std::string& table,
                                       const std::vector<RunRecord>& history) {
  std::vector<IndexEntry> entries;
  std::vector<std::pair<std::int64_t, std::size_t>> order;
  // The lowest value there is, so runs with unreadable starts ahead of the first readable one sort
  // as the oldest.
  std::int64_t last = std::numeric_limits<std::int64_t>::min();
  for (std::size_t i = 0; i < history.size(); ++i) {
    const RunRecord& run = history[i];
    entries.push_back(
        {run.facts, reportFileName(table, run.facts.runStart), compareWithHistory(history, run)});
    // A start that does not read keeps its place after the run before it.
    if (const auto start = runStartSeconds(run.facts.runStart)) last = *start;
    // With starts 100, unreadable, 50 the keys are 100, 100, 50. On equal keys the later index
    // goes first, which gives the order 1, 0, 2.
    order.push_back({last, i});
  }
  std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first > b.first : a.second > b.second;
  });
  std::vector<IndexEntry> sorted;
  // Each index occurs once in `order`, so no entry is moved from twice.
  for (const auto& [start, i] : order) sorted.push_back(std::move(entries[i]));
  return sorted;
}

namespace {

// A file name as the relative link to it: bytes outside the unreserved ones as %HH.
std::string linkTo(const std::string& name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string link;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    // The colon is not kept: as %3A it cannot make the start of a name read as a URL scheme. A
    // percent sign is encoded too, so the browser decodes back to the exact file name.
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
std::string changeSummary(const std::vector<WindowChange>& changes) {
  std::vector<double> percents;
  std::size_t flagged = 0;
  for (const WindowChange& change : changes) {
    // A window with nothing to compare against counts neither in the median nor in the total, so
    // "of n" means windows compared.
    if (!change.changePercent) continue;
    percents.push_back(*change.changePercent);
    flagged += change.flagged;
  }
  if (percents.empty()) return "<td class=\"change none\">no earlier run</td>";
  std::sort(percents.begin(), percents.end());
  const std::size_t n = percents.size();
  // An even count takes the mean of the middle two: -4, 1, 3, 10 gives 2. The return above for an
  // empty list keeps these indexes valid.
  const double median = n % 2 ? percents[n / 2] : (percents[n / 2 - 1] + percents[n / 2]) / 2;
  std::string text = "median " + signedPercent(median) + ", " + std::to_string(flagged) + " of " +
                     std::to_string(n) + " window" + (n == 1 ? "" : "s") + " beyond the noise";
  const std::optional<double> fall = largestFlaggedFall(changes);
  // The fall is held as a positive size, hence the minus: 5 is shown as -5.0.
  if (fall) text += "; largest fall " + signedPercent(-*fall);
  return std::string("<td class=\"change") + (flagged ? " flagged" : "") + (fall ? " fall" : "") +
         "\">" + text + "</td>";
}

// A recorded ending wins over `current`. A run stopped before endResults never added its row to
// the runs table, so its ending is empty here.
std::string endingText(const RunFacts& facts, bool current) {
  if (!facts.ending.empty()) return escapeMarkup(facts.ending);
  return current ? "under way" : "not recorded (the run did not end in order)";
}

}  // namespace

// The link is percent-encoded and then escaped for the attribute, while the visible name is only
// escaped. The caller keeps the result as text, so a row has to be complete in itself.
std::string indexRow(const IndexEntry& e) {
  return "<tr><td class=\"start\">" + orDash(e.facts.runStart) + "</td><td>" +
         orDash(e.facts.moduleType) + "</td><td class=\"settings\">" + orDash(e.facts.settings) +
         "</td><td>" + endingText(e.facts, e.current) + "</td><td><a href=\"" +
         escapeMarkup(linkTo(e.report)) + "\">" + escapeMarkup(e.report) + "</a></td>" +
         changeSummary(e.changes) + "</tr>\n";
}

std::string renderIndex(const std::string& table, const std::vector<std::string>& rows) {
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      // Nothing in the page may fetch or run anything; links lead only to the reports.
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src "
      "'unsafe-inline'\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<meta name=\"color-scheme\" content=\"light dark\">\n<title>cadencemeter: runs of " +
      escapeMarkup(table) + "</title>\n<style>\n" + reportStyle() +
      "</style>\n</head>\n<body>\n<header><h1>Runs of " + escapeMarkup(table) +
      "</h1>\n<p class=\"sub\">" + std::to_string(rows.size()) + " run" +
      (rows.size() == 1 ? "" : "s") +
      ", newest first. Each has its own report; the change is against the last comparable run "
      "of each window.</p></header>\n";
  out +=
      "<div class=\"scroll\"><table class=\"runs\" id=\"runs\">\n<thead><tr><th>Started</th>"
      "<th>Module type</th><th>Settings</th><th>Ending</th><th>Report</th><th>Change</th></tr>"
      "</thead>\n<tbody>\n";
  // Rows go in as they are: they must already be escaped markup, in the newest-first order the
  // heading promises.
  for (const std::string& row : rows) out += row;
  out += "</tbody>\n</table></div>\n";
  out +=
      "<p class=\"note\">A run appears here once it has measured a window or ended. A change "
      "is counted beyond the noise where it lies outside the spread the two windows&#39; own "
      "counts and exchange times allow.</p>\n";
  return out + "</body>\n</html>\n";
}

}  // namespace cadence
