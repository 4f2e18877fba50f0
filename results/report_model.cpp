/*
 * Regroups the flat list of windows in a run record into passes, and within a pass into commands
 * with one window per baud. The record is walked once for each pass, and a window finds its
 * command by its place within the baud step, so the result depends on the order of the record.
 */
#include "results/report_model.h"

#include <set>
#include <utility>

namespace cadence {

std::vector<ReportPass> passesOf(const RunRecord& record,
                                 const std::vector<WindowChange>& changes) {
  std::vector<ReportPass> passes;
  for (const bool checksum : {false, true}) {
    ReportPass pass;
    pass.checksum = checksum;
    std::size_t position = 0;
    unsigned stepBaud = 0;
    for (std::size_t i = 0; i < record.windows.size(); ++i) {
      const WindowRecord& w = record.windows[i];
      if (w.checksumPass != checksum) continue;
      const WindowChange* change =
          i < changes.size() && changes[i].earlierRate ? &changes[i] : nullptr;
      // Windows at 9600, 9600, 19200, 19200 get the places 1, 2, 1, 2.
      if (pass.windows.empty() || w.baud != stepBaud) {
        position = 0;
        stepBaud = w.baud;
      }
      if (position == pass.commands.size()) {
        pass.commands.emplace_back();
        pass.commands.back().number = position + 1;
      }
      ReportCommand& command = pass.commands[position++];
      if (command.label.empty()) command.label = w.label;
      command.byBaud[w.baud] = &w;
      // A repeated baud step replaces the window stored above; erasing keeps the replaced window's
      // change from being paired with the new one.
      if (change)
        command.changeByBaud[w.baud] = change;
      else
        command.changeByBaud.erase(w.baud);
      pass.windows.push_back(&w);
      pass.changes.push_back(change);
      pass.compared = pass.compared || change != nullptr;
    }
    if (pass.windows.empty()) continue;
    // The set drops repeated bauds and sorts them.
    std::set<unsigned> bauds;
    for (const WindowRecord* w : pass.windows) bauds.insert(w->baud);
    pass.bauds.assign(bauds.begin(), bauds.end());
    passes.push_back(std::move(pass));
  }
  return passes;
}

const char* passName(bool checksum) { return checksum ? "Checksum pass" : "Plain pass"; }
const char* passId(bool checksum) { return checksum ? "checksum" : "plain"; }

std::string commandLabel(const ReportCommand& command) {
  return command.label.empty() ? std::string("(no label)") : command.label;
}

}  // namespace cadence
