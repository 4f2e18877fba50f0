/*
 * Builds the report's HTML tables as strings: the utilisation grid and the window list of one
 * pass, and the facts of the run. The small helpers above each table function turn values into
 * cells or rows and insert markup as it stands, so text from outside is escaped before it is
 * handed to them. The grid and the window list read the same ReportPass, whose pointers into the
 * run record must still be valid, and both mark a window by what windowMark() says. Their heads
 * and rows are written separately, so a column changed in one has to change in the other.
 */
#include "results/report_tables.h"

#include <cmath>
#include <map>

#include "results/report_markup.h"
#include "results/report_style.h"
#include "results/results_table.h"
#include "results/results_text.h"
#include "results/window_mark.h"

namespace cadence {

namespace {

// The utilisation in tenths of a percent, rounded: the one value the cell text and its
// colour step both come from, so a cell never reads 95.0 % in the colour of 80-95 %.
double utilisationTenths(double utilisation) { return std::round(utilisation * 1000.0); }

// Shows the rounded tenths, not the raw share: 0.94996 becomes 950 tenths and reads 95.0 %, and
// utilisationStep() puts the same 950 into step 3.
std::string percentText(double utilisation) {
  // fixedDecimal() would also give a dash here, but the percent sign would then follow it.
  if (!std::isfinite(utilisation)) return "\u2013";
  return fixedDecimal(utilisationTenths(utilisation) / 10.0, 1) + "\u2009%";
}

}  // namespace

int utilisationStep(double utilisation) {
  // Without this test infinity would pass the first threshold below and take step 3.
  if (!std::isfinite(utilisation)) return 0;
  const double tenths = utilisationTenths(utilisation);
  // The thresholds are tenths of a percent, tried from the highest down so that the first hit
  // decides: 0.7996 rounds to 800 and is step 2, while 0.7994 rounds to 799 and stays in step 1.
  if (tenths >= 950) return 3;
  if (tenths >= 800) return 2;
  if (tenths >= 500) return 1;
  return 0;
}

namespace {

// Neither argument is escaped here. `cls` may hold several class names separated by spaces; null
// leaves the attribute out.
std::string cell(const std::string& markup, const char* cls = nullptr) {
  return cls ? "<td class=\"" + std::string(cls) + "\">" + markup + "</td>"
             : "<td>" + markup + "</td>";
}

std::string numberCell(double value, int decimals) {
  return cell(fixedDecimal(value, decimals), "num");
}

// The colour follows the command's number and not its label, so two commands that share a label
// still differ, while commands 1 and 13 get the same colour.
std::string keyMark(const ReportCommand& command) {
  return "<span class=\"key " + colourClass(command.number) + "\"></span>";
}

// Beside a rate or a share that is no real figure of the module.
constexpr const char* kMarkSign = "\u2009*";

// The mark of a window whose rate is no real figure (windowMark()), in words and counts.
std::string markText(const WindowRecord& w) {
  // windowMark() alone decides whether there is a mark; the tests below only find the words. A
  // marked window with 3 cut replies and a rate over the limit reads "3 replies cut; above line
  // limit".
  if (windowMark(w).empty()) return "";
  std::string text;
  if (w.cutReplies > 0) text = std::to_string(w.cutReplies) + " replies cut";
  if (w.aboveLineLimit) text += (text.empty() ? "" : "; ") + std::string("above line limit");
  return text;
}

std::string lineErrorsText(const WindowRecord& w) {
  // A dash says that there are no counts for the window, which is not the same as 0/0/0/0. The
  // order of the four counts is explained in the note under windowTable(), so the two must agree.
  if (!w.lineErrors) return "\u2013";
  const LineErrorCounts& e = *w.lineErrors;
  return std::to_string(e.frame) + "/" + std::to_string(e.parity) + "/" +
         std::to_string(e.overrun) + "/" + std::to_string(e.brk);
}

// The change of a window's rate against the earlier run's, marked where it lies outside
// the noise.
std::string changeCell(const WindowChange* change) {
  if (!change || !change->changePercent) return cell("\u2013", "num change");
  const std::string number = fixedDecimal(*change->changePercent, 1);
  // fixedDecimal() brings its own minus sign and never writes "-0", so only the plus is added
  // here: 3.24 reads +3.2 and -3.24 reads -3.2, while 0.04 rounds to 0.0 and gets no sign.
  const std::string text =
      (number.front() == '-' || number == "0.0" ? "" : "+") + number + "\u2009%";
  if (!change->flagged) return cell(text, "num change");
  // Arrow and class are both chosen from this one answer, so they cannot point in different
  // directions.
  const bool fall = change->flaggedFall();
  return cell(text + (fall ? "\u00a0\u25bc" : "\u00a0\u25b2"),
              fall ? "num change flagged fall" : "num change flagged rise");
}

// `name` goes in unescaped like `markup`; the callers pass literals for it.
std::string factRow(const char* name, const std::string& markup) {
  return "<tr><th scope=\"row\">" + std::string(name) + "</th><td>" + markup + "</td></tr>\n";
}

}  // namespace

std::string utilisationTable(const ReportPass& pass) {
  std::string out = "<div class=\"scroll\"><table class=\"utilisation\" id=\"utilisation-" +
                    std::string(passId(pass.checksum)) +
                    "\">\n<thead><tr><th class=\"num\">#</th><th>Command</th>";
  // The rows below walk this same list of bauds, which keeps each share under its own baud.
  for (const unsigned baud : pass.bauds)
    out += "<th class=\"num\">" + std::to_string(baud) + "</th>";
  out += "</tr></thead>\n<tbody>\n";
  for (const ReportCommand& command : pass.commands) {
    out += "<tr>" + cell(std::to_string(command.number), "num") +
           cell(keyMark(command) + escapeMarkup(commandLabel(command)), "label");
    for (const unsigned baud : pass.bauds) {
      const auto at = command.byBaud.find(baud);
      // A command not measured at this baud still gets a cell; leaving it out would move the later
      // shares one column to the left.
      if (at == command.byBaud.end()) {
        out += cell("\u2013", "u none");
        continue;
      }
      const double u = at->second->utilisation;
      const bool marked = !windowMark(*at->second).empty();
      // A share of 0.83 in a marked window gives "u u2 marked". One that is not finite takes
      // "none" in place of a step, so it is not coloured as a low share.
      const std::string cls =
          (std::isfinite(u) ? "u u" + std::to_string(utilisationStep(u)) : std::string("u none")) +
          (marked ? " marked" : "");
      out += cell(percentText(u) + (marked ? kMarkSign : ""), cls.c_str());
    }
    out += "</tr>\n";
  }
  out += "</tbody>\n</table></div>\n";
  // The ranges in this key repeat the thresholds of utilisationStep() as plain text and must be
  // changed along with them.
  out +=
      "<p class=\"steps\">Share of the line limit used: <span class=\"u u0\">below "
      "50\u2009%</span> "
      "<span class=\"u u1\">50\u201380\u2009%</span> <span class=\"u u2\">80\u201395\u2009%</span> "
      "<span class=\"u u3\">95\u2009% and more</span></p>\n";
  return out;
}

std::string windowTable(const ReportPass& pass) {
  // The command number of each window, found as the passes were built.
  std::map<const WindowRecord*, const ReportCommand*> commandOf;
  // Windows are matched by address, since byBaud and pass.windows point at the same records; a
  // label could not tell two entries of the same name apart.
  for (const ReportCommand& command : pass.commands)
    for (const auto& [baud, w] : command.byBaud) commandOf[w] = &command;

  // The head has two rows: the exchange time group spans six columns named in the second row, and
  // the other heads span both rows. That makes 16 columns, or 18 when pass.compared adds the
  // earlier rate and the change; each row tests the same flag to stay in line.
  std::string out =
      "<div class=\"scroll\"><table class=\"windows\" id=\"windows-" +
      std::string(passId(pass.checksum)) +
      "\">\n<thead>\n<tr><th class=\"num\" rowspan=\"2\">Baud</th><th class=\"num\" "
      "rowspan=\"2\">#</th>"
      "<th rowspan=\"2\">Command</th><th rowspan=\"2\">Sent</th>" +
      std::string(pass.compared ? "<th class=\"num\" rowspan=\"2\">Earlier&nbsp;/s</th>" : "") +
      "<th class=\"num\" rowspan=\"2\">Rate&nbsp;/s</th>" +
      (pass.compared ? "<th class=\"num\" rowspan=\"2\">Change</th>" : "") +
      "<th class=\"num\" rowspan=\"2\">Line limit&nbsp;/s</th><th class=\"group\" "
      "colspan=\"6\">Exchange time, ms</th>"
      "<th class=\"num\" rowspan=\"2\">Line time ms</th><th class=\"num\" "
      "rowspan=\"2\">Turn&shy;around p50 ms</th>"
      "<th class=\"num\" rowspan=\"2\">Line errors</th><th rowspan=\"2\">Mark</th></tr>\n"
      "<tr><th class=\"num\">timed</th><th class=\"num\">min</th><th class=\"num\">p50</th>"
      "<th class=\"num\">p90</th><th class=\"num\">p99</th><th "
      "class=\"num\">max</th></tr>\n</thead>\n<tbody>\n";
  unsigned lastBaud = 0;
  for (std::size_t i = 0; i < pass.windows.size(); ++i) {
    const WindowRecord* w = pass.windows[i];
    // pass.changes runs parallel to pass.windows, so one index serves both; the entry is null for
    // a window without an earlier rate.
    const WindowChange* change = pass.changes[i];
    const auto found = commandOf.find(w);
    // Must be worked out before lastBaud is overwritten. For windows at 9600, 9600 and 19200 only
    // the third is a new step; the first opens the table and gets no "step" class, though it does
    // show its baud.
    const bool newStep = w != pass.windows.front() && w->baud != lastBaud;
    lastBaud = w->baud;
    const bool firstOfStep = newStep || w == pass.windows.front();
    const std::string mark = windowMark(*w);
    // Gives an empty text, "step", "marked" or "step marked"; the space is added only when "step"
    // stands before it.
    const std::string rowClass = std::string(newStep ? "step" : "") + (mark.empty() ? ""
                                                                       : newStep    ? " marked"
                                                                                    : "marked");
    out += rowClass.empty() ? "<tr>" : "<tr class=\"" + rowClass + "\">";
    // The baud is printed once per step, and the rows after it get an empty cell to hold the
    // column.
    out += firstOfStep ? cell(std::to_string(w->baud), "num baud") : cell("", "num");
    if (found != commandOf.end())
      out += cell(std::to_string(found->second->number), "num") +
             cell(keyMark(*found->second) + escapeMarkup(w->label), "label");
    else  // a window a later one of its baud and place replaced: shown, but not charted
      out += cell("", "num") + cell(escapeMarkup(w->label), "label");
    out += cell("<code>" + escapeMarkup(w->command) + "</code>");
    // The earlier rate is read without a test of its own: ReportPass holds null for a window that
    // has none, so a change that is present is taken to carry it.
    if (pass.compared) out += change ? numberCell(*change->earlierRate, 1) : cell("\u2013", "num");
    out += mark.empty() ? numberCell(w->rate, 1)
                        : cell(fixedDecimal(w->rate, 1) + kMarkSign, "num marked");
    if (pass.compared) out += changeCell(change);
    out += numberCell(w->lineLimit, 1);
    // This count and the five times after it fill the exchange time group, in the order of the
    // second head row.
    out += cell(std::to_string(w->latency.count), "num");
    out += numberCell(w->latency.minMs, 2) + numberCell(w->latency.p50Ms, 2) +
           numberCell(w->latency.p90Ms, 2) + numberCell(w->latency.p99Ms, 2) +
           numberCell(w->latency.maxMs, 2);
    out += numberCell(w->lineTimeMs, 2) + numberCell(w->turnaroundP50Ms, 2);
    out += cell(lineErrorsText(*w), "num");
    out += cell(markText(*w), "mark");
    out += "</tr>\n";
  }
  out += "</tbody>\n</table></div>\n";
  out +=
      "<p class=\"note\">Exchange times in milliseconds, from the command sent to the reply "
      "complete. "
      "Line time: the bits of command and reply at 8N1 over the baud. Turnaround: the median "
      "exchange time less "
      "the line time, the module&#39;s own share. Line errors: frame/parity/overrun/break in the "
      "window. Mark (and *): no real figure of the module. Replies cut: some replies ended at the "
      "reply timeout or were cut at 255 bytes without an end, each piece counted as a reply; above "
      "line limit: a rate more than 1\u2009% above what the line carries.";
  // Added only when the two columns it explains are in the table.
  if (pass.compared)
    out +=
        " Earlier: the rate of the same window in the last comparable run; change: this rate "
        "against it. A change is marked \u25b2 or \u25bc only where it lies outside the noise "
        "of the two windows.";
  out += "</p>\n";
  return out;
}

namespace {

// An adapter setting as it was during the run, with the adapter's own value beside it
// where the port changed it.
std::string duringAndBefore(const std::optional<int>& during, const std::optional<int>& before,
                            const char* unit, const char* units) {
  // Without a value from the run nothing is shown, even if the adapter's own value is known.
  if (!during) return "\u2013 (none read)";
  const auto amount = [&](int n) { return std::to_string(n) + (n == 1 ? unit : units); };
  std::string text = amount(*during);
  // With 1 during the run and 16 before, the text is "1 ms during the run (16 ms before)"; when
  // the two are equal it is only "16 ms".
  if (before && *before != *during) text += " during the run (" + amount(*before) + " before)";
  return text;
}

}  // namespace

std::string factsTable(const RunFacts& f) {
  const AdapterFacts& a = f.adapter;
  std::string lowLatency = a.lowLatency ? lowLatencyWord(a) : "not asked for";
  if (!a.lowLatencyRefusal.empty()) lowLatency += ": " + escapeMarkup(a.lowLatencyRefusal);

  std::string out = "<table class=\"facts\">\n";
  out += factRow("Bench (host)", orDash(f.host));
  out += factRow("Module type", orDash(f.moduleType));
  out += factRow("Settings", orDash(f.settings));
  // Emptiness is tested before the path is wrapped as code, so that the dash does not look like a
  // path.
  out +=
      factRow("Port", a.device.empty() ? "\u2013" : "<code>" + escapeMarkup(a.device) + "</code>");
  out += factRow("Real path",
                 a.realPath.empty() ? "\u2013" : "<code>" + escapeMarkup(a.realPath) + "</code>");
  out +=
      factRow("Stable name", a.byIdLink.empty() ? "\u2013 (the system gives the device none)"
                                                : "<code>" + escapeMarkup(a.byIdLink) + "</code>");
  out += factRow("Driver", a.driver.empty() ? "unknown" : escapeMarkup(a.driver));
  out += factRow("Latency timer",
                 duringAndBefore(a.latencyTimerMs, a.latencyTimerOwnMs, " ms", " ms"));
  out += factRow("Low-latency mode", lowLatency);
  std::string trigger =
      duringAndBefore(a.receiveTriggerBytes, a.receiveTriggerOwnBytes, " byte", " bytes");
  // The refusal and the failed restore are added independently, so the row can hold the value and
  // both reasons.
  if (!a.receiveTriggerRefusal.empty())
    trigger += "; not lowered: " + escapeMarkup(a.receiveTriggerRefusal);
  if (!a.receiveTriggerRestoreFailure.empty())
    trigger += "; not restored at close: " + escapeMarkup(a.receiveTriggerRestoreFailure);
  out += factRow("Receive FIFO trigger", trigger);
  // Zero stands for no baud read back, as it does in the CSV tables.
  out += factRow("Baud read back (first window)",
                 a.baudReadBack ? std::to_string(a.baudReadBack) : "\u2013");
  out += factRow("Line error counters",
                 a.keepsErrorCounters ? "kept by the driver" : "not kept by the driver");
  out += factRow("Run started", orDash(f.runStart));
  // endResults() sets the ending, so a report written while the run is under way shows a single
  // dash here.
  out += factRow("Run ended", f.runEnd.empty() ? orDash(f.ending)
                                               : orDash(f.runEnd) + " \u00b7 " + orDash(f.ending));
  out += factRow("Duration", f.durationSeconds ? fixedDecimal(*f.durationSeconds, 1) + "\u2009s"
                                               : "\u2013 (under way)");
  // The reasons are joined as plain text and then escaped as a whole; the row is left out when
  // there are none.
  if (!f.driveFailures.empty())
    out += factRow("Data file not opened", escapeMarkup(joinedDriveFailures(f)));
  out += factRow("Program version", orDash(f.programVersion));
  return out + "</table>\n";
}

}  // namespace cadence
