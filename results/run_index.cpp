/*
 * Builds the HTML page that lists a table's runs: the file names, one table row per run, and the
 * markup before and after the rows. writeIndex gathers runs from the runs table, from the list of
 * unended ones and from the caller's own entry into a Shelf, sorts them, and rebuilds each as an
 * IndexEntry just before its row is written. All runs have to be gathered before the first byte
 * goes out, since the head states their number. renderIndex puts the same head and foot around
 * rows that are already made.
 */
#include "results/run_index.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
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
  // The first run of a start gets no number: occurrence 1 ends in ".html", occurrence 2 in
  // "-2.html".
  if (occurrence > 1) name += "-" + std::to_string(occurrence);
  return name + ".html";
}

std::string indexFileName(const std::string& table) { return table + ".html"; }

namespace {

// A file name as the relative link to it: bytes outside the unreserved ones as %HH.
std::string linkTo(const std::string& name) {
  // The table's name goes into a file name unfiltered, so a link may meet a space, written %20, or
  // bytes above 0x7F. The cast to unsigned keeps the shift and the index into kHex from going
  // negative for those.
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
  // The sign is chosen from the rounded text, not from the value: 2.34 gives "+2.3", while 0.04
  // comes out as "0.0" and gets no plus.
  return (number.front() == '-' || number == "0.0" ? "" : "+") + number + "\u2009%";
}

// The run's change against the runs before it, in a few words: the median change of the
// windows compared, how many lay outside the noise, and the largest fall among those.
std::string changeSummary(const std::optional<ChangeSummary>& change) {
  // No summary at all and a summary that compared nothing are different answers, so they get
  // different cells.
  if (!change) return "<td class=\"change none\">not recorded</td>";
  if (change->compared == 0 || !change->medianPercent)
    return "<td class=\"change none\">no earlier run</td>";
  const std::size_t n = change->compared;
  std::string text = "median " + signedPercent(*change->medianPercent) + ", " +
                     std::to_string(change->flagged) + " of " + std::to_string(n) + " window" +
                     (n == 1 ? "" : "s") + " beyond the noise";
  const std::optional<double> fall = change->largestFallPercent;
  // The fall is kept as a positive amount, so it is negated for display: 12.5 is shown as -12.5 %.
  if (fall) text += "; largest fall " + signedPercent(-*fall);
  return std::string("<td class=\"change") + (change->flagged ? " flagged" : "") +
         (fall ? " fall" : "") + "\">" + text + "</td>";
}

std::string endingText(const RunFacts& facts, bool current) {
  // A recorded ending wins over `current`, which only decides how a missing one is worded.
  if (!facts.ending.empty()) return escapeMarkup(facts.ending);
  return current ? "under way" : "not recorded (the run did not end in order)";
}

}  // namespace

std::string indexRow(const IndexEntry& e) {
  // The seven cells stand in the order of the headings in indexHead; a column added here needs its
  // heading there.
  return "<tr><td class=\"start\">" + orDash(e.facts.runStart) + "</td><td>" +
         orDash(e.facts.host) + "</td><td>" + orDash(e.facts.moduleType) +
         "</td><td class=\"settings\">" + orDash(e.facts.settings) + "</td><td>" +
         endingText(e.facts, e.current) + "</td><td><a href=\"" + escapeMarkup(linkTo(e.report)) +
         "\">" + escapeMarkup(e.report) + "</a></td>" + changeSummary(e.change) + "</tr>\n";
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
  // Closes the tbody, table and div that indexHead leaves open.
  return "</tbody>\n</table></div>\n"
         "<p class=\"note\">A run appears here once it has measured a window or ended. A change "
         "is counted beyond the noise where it lies outside the spread the two windows&#39; own "
         "counts and exchange times allow; it is worked out when the run ends.</p>\n"
         "</body>\n</html>\n";
}

// What the page keeps of each run while it is written: its start as text, and the texts
// that many runs share (host, module type, settings, ending) as numbers into one list of
// each text once, so that a table of many thousand runs costs some 80 bytes a run.
class Shelf {
 public:
  void add(const IndexEntry& e, const std::string& table) {
    Slim slim;
    // A start that cannot be read takes that of the run added before it, so the row stays beside
    // its neighbour after sorting. With no readable start yet it keeps the lowest value and sorts
    // to the end.
    if (const auto start = runStartMilliseconds(e.facts.runStart)) last_ = *start;
    slim.start = last_;
    slim.place = static_cast<std::uint32_t>(slims_.size());
    slim.runStart = keep(e.facts.runStart);
    // A report named by its start is not kept: its name follows from the start.
    slim.report = e.report == reportFileName(table, e.facts.runStart) ? kNone : keep(e.report);
    slim.host = shared(e.facts.host);
    slim.type = shared(e.facts.moduleType);
    slim.settings = shared(e.facts.settings);
    slim.ending = shared(e.facts.ending);
    if (e.change) {
      slim.hasChange = true;
      slim.compared = static_cast<std::uint32_t>(e.change->compared);
      slim.flagged = static_cast<std::uint32_t>(e.change->flagged);
      slim.median = e.change->medianPercent;
      slim.fall = e.change->largestFallPercent;
    }
    slims_.push_back(slim);
  }

  /// Newest first by start, ties the later first.
  void sort() {
    std::sort(slims_.begin(), slims_.end(), [](const Slim& a, const Slim& b) {
      // `place` is unique, so no two runs compare equal and the order is fixed although std::sort
      // is not stable. Only the slims move; their spans and numbers still point to the same texts.
      return a.start != b.start ? a.start > b.start : a.place > b.place;
    });
  }

  std::size_t size() const { return slims_.size(); }

  // Restores only what add kept: other facts, such as the adapter and the run's end, stay at their
  // defaults, and `current` is left for the caller to set. `table` must be the one given to add,
  // because a report name that was not kept is derived from it again.
  IndexEntry entry(std::size_t i, const std::string& table) const {
    const Slim& slim = slims_[i];
    IndexEntry e;
    e.facts.runStart = text(slim.runStart);
    e.facts.host = texts_[slim.host];
    e.facts.moduleType = texts_[slim.type];
    e.facts.settings = texts_[slim.settings];
    e.facts.ending = texts_[slim.ending];
    e.report =
        slim.report.at == kNone.at ? reportFileName(table, e.facts.runStart) : text(slim.report);
    if (slim.hasChange)
      e.change = ChangeSummary{slim.compared, slim.flagged, slim.median, slim.fall};
    return e;
  }

 private:
  // A piece of arena_ by offset and length, which stays valid when the string reallocates, as a
  // pointer would not. The offsets have 32 bits, so the kept texts together must fit in 4 GiB.
  struct Span {
    std::uint32_t at = 0, size = 0;
  };
  // Recognised by its offset alone: an empty text also has size 0, but a real offset.
  static constexpr Span kNone{0xFFFFFFFFu, 0};
  struct Slim {
    std::int64_t start = 0;
    std::uint32_t place = 0;
    Span runStart, report;
    std::uint32_t host = 0, type = 0, settings = 0, ending = 0;
    bool hasChange = false;
    std::uint32_t compared = 0, flagged = 0;
    std::optional<double> median, fall;
  };

  Span keep(const std::string& text) {
    const Span span{static_cast<std::uint32_t>(arena_.size()),
                    static_cast<std::uint32_t>(text.size())};
    arena_ += text;
    return span;
  }
  std::string text(Span span) const { return arena_.substr(span.at, span.size); }
  std::uint32_t shared(const std::string& text) {
    // The number offered is the next free index of texts_, and both containers grow together, so a
    // number is always an index. Texts "a", "b", "a" get 0, 1 and 0.
    const auto [at, added] = ids_.try_emplace(text, static_cast<std::uint32_t>(texts_.size()));
    if (added) texts_.push_back(text);
    return at->second;
  }

  std::vector<Slim> slims_;
  std::string arena_;
  std::map<std::string, std::uint32_t> ids_;
  std::vector<std::string> texts_;
  std::int64_t last_ = std::numeric_limits<std::int64_t>::min();
};

}  // namespace

std::string renderIndex(const std::string& table, const std::vector<std::string>& rows) {
  std::string out = indexHead(table, rows.size());
  for (const std::string& row : rows) out += row;
  return out + indexFoot();
}

void writeIndex(OutputFile& out, const std::string& table, InputFile* runsTable,
                const std::vector<RunFacts>& unended, const IndexEntry& current,
                std::vector<std::string>& problems) {
  Shelf shelf;
  // Host and start of the rows read, needed only to check `unended` against, so it stays empty
  // when that list is.
  std::set<std::pair<std::string, std::string>> recorded;
  if (runsTable) {
    readRunsTable(
        *runsTable,
        [&](RunFacts&& facts) {
          // A run that has ended already has its row in the table when the index is written; it is
          // skipped here because `current` is added below.
          if (sameRun(facts, current.facts)) return;
          IndexEntry e;
          e.report = facts.report.empty() ? reportFileName(table, facts.runStart) : facts.report;
          e.change = facts.change;
          // The report and the change are taken before this move; afterwards the facts are read
          // through `e`.
          e.facts = std::move(facts);
          if (!unended.empty()) recorded.emplace(e.facts.host, e.facts.runStart);
          shelf.add(e, table);
        },
        problems);
  }
  for (const RunFacts& facts : unended) {
    // RunResults reads the unended runs at its start but the runs table at each writing, so a run
    // listed here may have gained a row since. Without this check it would appear twice.
    if (sameRun(facts, current.facts) || recorded.contains({facts.host, facts.runStart})) continue;
    IndexEntry e;
    e.facts = facts;
    e.report = reportFileName(table, facts.runStart);
    shelf.add(e, table);
  }
  // Added last, so it has the highest place and comes first among runs of the same start.
  shelf.add(current, table);
  shelf.sort();
  out.write(indexHead(table, shelf.size()));
  for (std::size_t i = 0; i < shelf.size(); ++i) {
    IndexEntry e = shelf.entry(i, table);
    // The shelf does not keep this flag, so the run is found again by host and start. Once the run
    // has ended, `current.current` is false and no row is marked.
    e.current = current.current && sameRun(e.facts, current.facts);
    out.write(indexRow(e));
  }
  out.write(indexFoot());
}

}  // namespace cadence
