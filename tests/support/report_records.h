#pragma once
// Fixed run records for the report tests: windows whose figures follow from the lengths of
// command and reply, the baud and a module turnaround, as a real run's would.

#include <string>
#include <vector>

#include "results/rate_comparison.h"
#include "results/run_record.h"

namespace cadence::testing {

/// One window of `command` (reply of `replyBytes`, both without the CR) at `baud`, for a
/// module that answers `turnaroundMs` after the command ends.
inline WindowRecord reportWindow(bool checksumPass, unsigned baud, const std::string& label,
                                 const std::string& command, unsigned replyBytes,
                                 double turnaroundMs) {
  WindowRecord w;
  w.runStart = "2026-12-24T06:10:51+01:00";
  w.checksumPass = checksumPass;
  w.baud = baud;
  w.label = label;
  w.command = command;
  const double bits = 10.0 * static_cast<double>(command.size() + 1 + replyBytes + 1);
  w.lineTimeMs = 1000.0 * bits / baud;
  w.lineLimit = 1000.0 / w.lineTimeMs;
  const double exchangeMs = w.lineTimeMs + turnaroundMs;
  w.rate = static_cast<float>(1000.0 / exchangeMs);
  w.elapsedSeconds = 2.0;
  w.exchanges = static_cast<std::uint64_t>(w.rate * 2.0);
  w.utilisation = w.rate / w.lineLimit;
  w.latency = {w.exchanges,       exchangeMs * 0.97, exchangeMs,
               exchangeMs * 1.04, exchangeMs * 1.1,  exchangeMs * 1.5};
  w.turnaroundP50Ms = turnaroundMs;
  w.lineErrors = LineErrorCounts{0, 0, baud == 19200 ? 1u : 0u, 0};
  w.lastReply = "!" + std::string(replyBytes - 1, '0');
  return w;
}

inline RunFacts reportFacts() {
  RunFacts f;
  f.runStart = "2026-12-24T06:10:51+01:00";
  f.programVersion = "1.0.0";
  f.moduleType = "12";
  f.settings = "COM2, 2 s windows, 7 baud steps, checksums on";
  f.adapter.device = "/dev/serial/by-id/usb-adapter-if00-port0";
  f.adapter.realPath = "/tmp/fixture-devices/ttyUSB0";
  f.adapter.driver = "usbserial_generic";
  f.adapter.latencyTimerMs = 16;
  f.adapter.latencyTimerFix = "echo 1 | sudo tee /sys/bus/usb-serial/devices/ttyUSB0/latency_timer";
  f.adapter.lowLatency = false;
  f.adapter.lowLatencyRefusal = "not supported by the driver";
  f.adapter.baudReadBack = 9600;
  f.adapter.keepsErrorCounters = true;
  f.ending = "completed";
  return f;
}

/// A small record: two commands at two bauds in both passes.
inline RunRecord smallReportRecord() {
  RunRecord r;
  r.facts = reportFacts();
  for (const bool checksum : {false, true})
    for (const unsigned baud : {9600u, 19200u}) {
      r.windows.push_back(
          reportWindow(checksum, baud, "SPAN CAL", checksum ? "$012F" : "$012", 4, 2.0));
      r.windows.push_back(
          reportWindow(checksum, baud, "DATA %FS", checksum ? "#00B3" : "#00", 9, 2.5));
    }
  return r;
}

/// A full record: six commands, one with a long label, at all seven bauds from 19200 down,
/// in both passes; the checksum pass was cancelled before its last command at 300 baud.
inline RunRecord fullReportRecord() {
  struct Entry {
    const char* label;
    const char* command;
    unsigned replyBytes;
    double turnaroundMs;
  };
  const Entry entries[] = {{"SPAN CAL", "$012", 4, 1.5},
                           {"DATA Eng", "#00", 10, 2.0},
                           {"DATA %FS", "#00", 8, 2.0},
                           {"DATA HEX", "#00", 7, 2.0},
                           {"START CURRENT CALIBRATION <ch0>", "$01S", 3, 12.0},
                           {"RESET STAT", "~015", 4, 0.5}};
  RunRecord r;
  r.facts = reportFacts();
  for (const bool checksum : {false, true})
    for (unsigned baud = 19200; baud >= 300; baud /= 2)
      for (const Entry& e : entries) {
        if (checksum && baud == 300 && e.label == entries[5].label) break;
        r.windows.push_back(reportWindow(checksum, baud, e.label,
                                         std::string(e.command) + (checksum ? "C4" : ""),
                                         e.replyBytes, e.turnaroundMs));
      }
  r.facts.ending = "cancelled (F10)";
  return r;
}

/// A crowded record to test the layout on: twelve commands with long labels, some of them
/// alike and one with markup and control bytes in it, rates over seven decades and bauds
/// off the doubling steps (150, 57600, 115200).
inline RunRecord crowdedReportRecord() {
  const char* const labels[] = {"SPAN CAL",      "DATA Eng",
                                "DATA %FS",      "DATA HEX",
                                "DATA OHMS",     "READ CONFIGURATION OF ALL INPUT CHANNELS AT ONCE",
                                "START CURRENT", "<b>&\"quoted\" 'label'\x01\x7F</b>",
                                "RESET STATUS",  "READ FIRMWARE VERSION AND SERIAL NUMBER",
                                "DATA",          "DATA"};
  RunRecord r;
  r.facts = reportFacts();
  r.facts.settings = "settings with <markup> & \"quotes\"";
  r.facts.adapter.latencyTimerMs = 1;
  const unsigned bauds[] = {115200, 57600, 38400, 19200, 9600, 4800, 2400, 1200, 600, 300, 150};
  for (const bool checksum : {false, true})
    for (const unsigned baud : bauds)
      for (std::size_t i = 0; i < 12; ++i) {
        WindowRecord w = reportWindow(checksum, baud, labels[i], "#0" + std::to_string(i),
                                      4 + 3 * static_cast<unsigned>(i),
                                      0.02 * static_cast<double>(i * i) + 0.01);
        if (i == 11) {  // a very slow one: rates down to 0.01/s
          w.rate = static_cast<float>(w.rate * 0.01);
          w.utilisation = w.rate / w.lineLimit;
        }
        r.windows.push_back(w);
      }
  return r;
}

/// Six commands of one length and turnaround, so their rates are equal at every baud: the
/// lines of the chart lie on one another.
inline RunRecord equalRatesReportRecord() {
  RunRecord r;
  r.facts = reportFacts();
  const char* const labels[] = {"DATA CH0", "DATA CH1", "DATA CH2",
                                "DATA CH3", "DATA CH4", "DATA CH5"};
  for (unsigned baud = 19200; baud >= 300; baud /= 2)
    for (std::size_t i = 0; i < 6; ++i)
      r.windows.push_back(reportWindow(false, baud, labels[i], "#0" + std::to_string(i), 8, 2.0));
  return r;
}

/// The full record's plain pass at two of its seven bauds.
inline RunRecord twoBaudReportRecord() {
  RunRecord r = fullReportRecord();
  std::erase_if(r.windows, [](const WindowRecord& w) {
    return w.checksumPass || (w.baud != 19200 && w.baud != 9600);
  });
  return r;
}

/// The same run `r`, started at `start`, from a module whose turnaround was
/// `extraTurnaroundMs` longer for commands whose label starts with `which` ("" for all).
inline RunRecord earlierRunOf(const RunRecord& r, const std::string& start,
                              double extraTurnaroundMs, const std::string& which = "") {
  RunRecord earlier;
  earlier.facts = r.facts;
  earlier.facts.runStart = start;
  for (const WindowRecord& w : r.windows) {
    const bool slower = w.label.rfind(which, 0) == 0;
    WindowRecord e = reportWindow(w.checksumPass, w.baud, w.label, w.command,
                                  static_cast<unsigned>(w.lastReply.size()),
                                  w.turnaroundP50Ms + (slower ? extraTurnaroundMs : 0));
    e.runStart = start;
    earlier.windows.push_back(e);
  }
  return earlier;
}

/// The changes of `now` against `earlier`, as the report is given them.
inline std::vector<WindowChange> changesAgainst(const RunRecord& earlier, const RunRecord& now) {
  return compareRuns(earlier, now);
}

}  // namespace cadence::testing
