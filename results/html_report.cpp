/*
 * Builds the report of one run as a single HTML string. renderReport() has passesOf() group the
 * windows and their changes into passes, then appends the page in reading order: head, header,
 * notices, a section for each pass, the run's facts and the footer. The notice and comparison
 * helpers return an empty string when they have nothing to say, so their results are appended
 * without a test.
 */
#include "results/html_report.h"

#include <set>
#include <string>
#include <vector>

#include "results/report_chart.h"
#include "results/report_markup.h"
#include "results/report_model.h"
#include "results/report_style.h"
#include "results/report_tables.h"
#include "results/trigger_advice.h"

namespace cadence {

namespace {

// The adapter holds a short reply back until its latency timer runs out, so one exchange
// takes at least about one timer period whatever the baud.
std::string latencyNotice(const AdapterFacts& a) {
  // An unknown timer gives no notice, nor does one of 1 ms or less, which leaves nothing to gain.
  // The test also keeps zero away from the division below.
  if (!a.latencyTimerMs || *a.latencyTimerMs <= 1) return "";
  const int ms = *a.latencyTimerMs;
  // With a timer of 20 ms the cap comes to 1000.0 / 20 = 50 exchanges per second.
  std::string notice =
      "<p class=\"notice\" role=\"note\"><strong>The rates are capped by the adapter.</strong> "
      "Its latency timer is " +
      std::to_string(ms) +
      "\u2009ms, so a reply can wait that long in the adapter: at most about " +
      fixedDecimal(1000.0 / ms, 0) + " exchanges per second, whatever the baud.";
  // How to lower it is the adapter's to say.
  if (!a.latencyTimerFix.empty())
    notice += " Lower it to 1\u2009ms before the run with <code>" +
              escapeMarkup(a.latencyTimerFix) + "</code> (or a udev rule that does so).";
  return notice + "</p>\n";
}

// The runs this one is set beside, when there are any.
// A reply shorter than the UART's receive trigger waits for the receive timeout, which the
// window counts as the module's turnaround.
std::string triggerNotice(const RunRecord& record) {
  // Zero means that no reply has been found yet; it cannot be mistaken for a length, since the end
  // character makes every candidate at least 1.
  std::size_t shortest = 0;
  for (const WindowRecord& w : record.windows) {
    // A window without exchanges has no reply to measure. Its empty text would count as one
    // character and wrongly win as the shortest.
    if (w.exchanges == 0) continue;
    const std::size_t characters = w.lastReply.size() + 1;  // with its end character
    if (shortest == 0 || characters < shortest) shortest = characters;
  }
  if (shortest == 0) return "";
  // The shortest reply over all the windows decides: last replies of 12 and 5 characters count as
  // 13 and 6, and 6 is passed on. Empty advice means no notice.
  const std::string advice = receiveTriggerAdvice(record.facts.adapter, shortest);
  if (advice.empty()) return "";
  return "<p class=\"notice\" role=\"note\"><strong>Short replies wait in the UART.</strong> " +
         escapeMarkup(advice) + "</p>\n";
}

// Sums up the comparison in one line. Three windows set beside two earlier runs, one of them
// flagged, read as both run starts in brackets, then "3 windows, 1 changed beyond the noise".
std::string comparedWith(const std::vector<WindowChange>& changes) {
  std::set<std::string> starts;
  std::size_t flagged = 0, compared = 0;
  // A change with an earlier rate of 0, as a default WindowChange has, counts neither as compared
  // nor as flagged.
  for (const WindowChange& change : changes)
    if (change.earlierRate) {
      // The set names a run once however many windows were compared with it, and keeps the starts
      // sorted.
      starts.insert(change.earlierRunStart);
      ++compared;
      flagged += change.flagged;
    }
  if (starts.empty()) return "";
  std::string runs;
  for (const std::string& start : starts) runs += (runs.empty() ? "" : ", ") + orDash(start);
  return "<p class=\"sub compared\">Compared with the last comparable run" +
         std::string(starts.size() > 1 ? "s" : "") + " (" + runs +
         "): " + std::to_string(compared) + " window" + (compared == 1 ? "" : "s") + ", " +
         std::to_string(flagged) + " changed beyond the noise.</p>\n";
}

}  // namespace

std::string renderReport(const RunRecord& record, const std::vector<WindowChange>& changes) {
  const RunFacts& f = record.facts;
  const std::vector<ReportPass> passes = passesOf(record, changes);
  const std::string module = f.moduleType.empty() ? std::string("?") : f.moduleType;

  // The style sheet is embedded because the policy here admits inline styles only; a linked sheet,
  // a script or an image file would be blocked.
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      // Nothing in the page may fetch or run anything, whatever a label holds.
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src "
      "'unsafe-inline'\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<meta name=\"color-scheme\" content=\"light dark\">\n<title>cadencemeter: module type " +
      escapeMarkup(module) + ", run of " + orDash(f.runStart) + "</title>\n<style>\n" +
      reportStyle() + "</style>\n</head>\n<body>\n";
  out += "<header><h1>Exchange rates of module type " + escapeMarkup(module) +
         "</h1>\n<p class=\"sub\">Run started " + orDash(f.runStart) + " on " + orDash(f.host) +
         " \u00b7 " + orDash(f.ending) + " \u00b7 port " + orDash(f.adapter.device) + "</p>\n" +
         comparedWith(changes) + "</header>\n";
  out += latencyNotice(f.adapter);
  out += triggerNotice(record);

  // Without passes the loop below adds nothing, so this note stands in for the sections; the run's
  // facts and the footer still follow.
  if (passes.empty()) out += "<p class=\"note\">No sampling window was measured.</p>\n";
  for (const ReportPass& pass : passes) {
    out += "<section class=\"pass\" id=\"pass-" + std::string(passId(pass.checksum)) + "\">\n<h2>" +
           passName(pass.checksum) + "</h2>\n";
    out += "<figure>\n" + chartSvg(pass) +
           "<figcaption>One line per command; the grey band is the line limit, the most exchanges "
           "per second the "
           "line carries at that baud, from the command with the shortest exchange to the one with "
           "the longest." +
           std::string(pass.compared ? " The faint wide lines are the rates of the last comparable "
                                       "run."
                                     : "") +
           "</figcaption>\n</figure>\n";
    out += "<h3>Utilisation of the line</h3>\n" + utilisationTable(pass);
    out += "<h3>Exchange times per window</h3>\n" + windowTable(pass);
    out += "</section>\n";
  }

  out += "<section class=\"run\" id=\"run-facts\">\n<h2>Run and adapter</h2>\n" + factsTable(f) +
         "</section>\n";
  out += "<footer><p>Written by cadencemeter " + orDash(f.programVersion) +
         ".</p></footer>\n</body>\n</html>\n";
  return out;
}

}  // namespace cadence
