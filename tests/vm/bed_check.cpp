// Checks what the test bed's guests left on the host (tests/vm/run_bed.sh runs them): each
// guest's files from its 9p share and the log of the n7sim that answered it, under the
// directory CADENCE_VM_RUN names. Facts are checked strictly; timing only within bounds
// that software emulation on a loaded machine keeps, and the figures are printed. Two
// guests run to completion (BedCheck), two are ended by a fault on the line (FaultCheck).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "results/table_reader.h"
#include "support/run_files.h"
#include "support/run_rig.h"
#include "support/temp_dir.h"

namespace cadence::testing {
namespace {

std::string runDir() {
  const char* dir = std::getenv("CADENCE_VM_RUN");
  return dir ? dir : "";
}

// A table of the run as rows, each a map from the header's names; read as the results
// code reads its own tables.
std::vector<std::map<std::string, std::string>> readCsv(const std::string& path) {
  bool unterminated = false;
  const std::vector<CsvRecord> records = csvRecords(readFile(path), &unterminated);
  EXPECT_FALSE(unterminated) << path;
  std::vector<std::map<std::string, std::string>> out;
  if (records.empty()) return out;
  const std::vector<std::string>& header = records.front().fields;
  for (std::size_t r = 1; r < records.size(); ++r) {
    const std::vector<std::string>& fields = records[r].fields;
    EXPECT_EQ(fields.size(), header.size()) << path << " line " << records[r].line;
    std::map<std::string, std::string> named;
    for (std::size_t f = 0; f < header.size() && f < fields.size(); ++f)
      named[header[f]] = fields[f];
    out.push_back(std::move(named));
  }
  return out;
}

// The lines of n7sim's log, split at its tabs: time, rate, command and reply, or BREAK.
std::vector<std::vector<std::string>> readLog(const std::string& path) {
  std::vector<std::vector<std::string>> lines;
  for (const std::string& line : readLines(path)) {
    std::vector<std::string> fields;
    std::stringstream split(line);
    for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
    lines.push_back(fields);
  }
  return lines;
}

// "key value" lines the guest's /init wrote.
std::map<std::string, std::string> readNotes(const std::string& path) {
  std::map<std::string, std::string> notes;
  for (const std::string& line : readLines(path)) {
    const std::size_t blank = line.find(' ');
    if (blank != std::string::npos) notes[line.substr(0, blank)] = line.substr(blank + 1);
  }
  return notes;
}

std::string oneDecimal(const std::string& number) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", std::stod(number));
  return text;
}

struct Guest {
  const char* name;  // its directory under the run
  const char* tty;   // the guest's own device, as run_bed.sh names it for the guest
  std::set<std::string> drivers;
  bool keepsCounters;
};

// The devices are the guests' own, on QEMU's emulated hardware; nothing on the host is
// opened by these names.
const Guest kGuests[] = {
    // Ports that ACPI describes report the pnp driver's name, "serial".
    {"serial", "ttyS1", {"serial", "serial8250"}, true},
    {"usb", "ttyUSB0", {"ftdi_sio"}, true},
};
const std::vector<std::string> kBauds = {"19200", "9600"};  // the two steps, in run order
constexpr std::size_t kCommands = 5;                        // of module type 50
constexpr std::size_t kLabelWidth = 12;  // a summary line's label, before its rates

struct BedCheck : ::testing::TestWithParam<Guest> {
  void SetUp() override {
    ASSERT_NE(runDir(), "") << "CADENCE_VM_RUN names no run directory";
    dir = runDir() + "/" + GetParam().name;
    out = dir + "/out";
    windows = readCsv(out + "/n7cadenc-windows.csv");
    ASSERT_EQ(windows.size(), kBauds.size() * kCommands) << out + "/n7cadenc-windows.csv";
  }
  std::string dir;
  std::string out;
  std::vector<std::map<std::string, std::string>> windows;
};

TEST_P(BedCheck, TheRunCompletedWithStatusZero) {
  const auto notes = readNotes(out + "/guest.txt");
  EXPECT_EQ(notes.count("status") ? notes.at("status") : "none", "0");
  EXPECT_NE(readFile(out + "/console.txt").find(kCompleted), std::string::npos);
  std::set<std::string> bauds;
  for (const auto& w : windows) bauds.insert(w.at("baud"));
  EXPECT_EQ(bauds, std::set<std::string>(kBauds.begin(), kBauds.end()));
}

TEST_P(BedCheck, DataFileAndSummaryHaveTheirUsualFormAndTheWindowsRates) {
  const CrLfLines data = readCrLfLines(out + "/n7cadenc.dat");
  EXPECT_TRUE(data.complete);
  ASSERT_FALSE(data.lines.empty());
  EXPECT_EQ(data.lines[0], kTitle);
  std::vector<std::string> steps;
  for (const std::string& line : data.lines)
    if (line.rfind("       Testing N750 module at ", 0) == 0) steps.push_back(line);
  EXPECT_EQ(steps, (std::vector<std::string>{"       Testing N750 module at 19200 baud",
                                             "       Testing N750 module at 9600 baud"}));
  const std::vector<std::string> results = resultLines(data.lines);
  ASSERT_EQ(results.size(), windows.size());
  for (std::size_t i = 0; i < results.size(); ++i) {
    // "      84.9         CONFIG ...": the rate the window table holds, to one decimal.
    std::istringstream line(results[i]);
    std::string rate;
    line >> rate;
    EXPECT_EQ(rate, oneDecimal(windows[i].at("rate_per_s"))) << results[i];
  }

  const CrLfLines summary = readCrLfLines(out + "/n7cdm123.wk1");
  EXPECT_TRUE(summary.complete);
  const auto blocks = summaryBlocks(readFile(out + "/n7cdm123.wk1"));
  ASSERT_EQ(blocks.size(), 1u);  // the checksum pass only
  // The pass's heading with the bauds, then one line per command: its label and its rate
  // at each baud step, the same rates as the windows'.
  std::vector<std::string> rates;
  for (const std::string& line : blocks[0]) {
    if (line.rfind("N750Chksm", 0) == 0 || line == kTitle || line.empty()) continue;
    std::istringstream fields(line.substr(kLabelWidth));
    for (std::string rate; fields >> rate;) rates.push_back(rate);
  }
  // The summary's columns go up in baud, the run went down.
  std::vector<std::string> windowRates;
  for (std::size_t c = 0; c < kCommands; ++c)
    for (std::size_t b = kBauds.size(); b-- > 0;)
      windowRates.push_back(oneDecimal(windows[b * kCommands + c].at("rate_per_s")));
  EXPECT_EQ(rates, windowRates) << ::testing::PrintToString(blocks[0]);
}

TEST_P(BedCheck, EveryWindowReadsItsRateBackAndComesNearTheLineLimit) {
  for (const auto& w : windows) {
    SCOPED_TRACE(w.at("baud") + " " + w.at("command_label"));
    EXPECT_EQ(w.at("baud_read_back"), w.at("baud"));
    EXPECT_NE(w.at("exchanges"), "0");
    // n7sim paces the line at the guest's rate and QEMU passes characters on at once, so
    // the rate stays under the line's limit; the guest's own delays keep it well above half.
    const double utilisation = std::stod(w.at("rate_per_s")) / std::stod(w.at("line_limit_per_s"));
    EXPECT_GE(utilisation, 0.5);
    EXPECT_LE(utilisation, 1.01);
    // The figures for the record; emulation timing is not asserted beyond the above.
    std::printf("vm bed: %-6s %5s baud %-10s rate %7.2f of %7.2f, turnaround p50 %s ms\n",
                GetParam().name, w.at("baud").c_str(), w.at("command_label").c_str(),
                std::stod(w.at("rate_per_s")), std::stod(w.at("line_limit_per_s")),
                w.at("turnaround_p50_ms").c_str());
  }
}

TEST_P(BedCheck, TheHostSawEveryExchangeAtTheRateTheProgramSet) {
  // Each window's command, at its baud, reached n7sim at least as often as it was timed.
  std::map<std::pair<std::string, std::string>, std::uint64_t> logged;
  for (const auto& fields : readLog(dir + "/n7sim.log"))
    if (fields.size() == 4) ++logged[{fields[1], fields[2]}];
  for (const auto& w : windows) {
    const auto seen = logged[{w.at("baud"), w.at("command_sent")}];
    EXPECT_GE(seen, std::stoull(w.at("exchanges")))
        << w.at("command_sent") << " at " << w.at("baud");
  }
}

TEST_P(BedCheck, TheRunsTableNamesTheDriverAndWhatThePortAskedOfIt) {
  const auto runs = readCsv(out + "/n7cadenc-runs.csv");
  ASSERT_EQ(runs.size(), 1u);
  const auto& r = runs[0];
  const auto notes = readNotes(out + "/guest.txt");
  EXPECT_EQ(r.at("port_device"), std::string("/dev/") + GetParam().tty);
  EXPECT_TRUE(GetParam().drivers.count(r.at("driver"))) << r.at("driver");
  EXPECT_EQ(r.at("first_window_baud_read_back"), "19200");
  EXPECT_EQ(r.at("low_latency"), "on");
  EXPECT_EQ(r.at("error_counters"), GetParam().keepsCounters ? "yes" : "no");
  EXPECT_EQ(r.at("ending"), "completed");
  if (std::string(GetParam().name) == "serial") {
    // From 2400 baud up Linux sets the 16550A's trigger to 8 bytes; the port lowers it to
    // 1 for the run and gives it back at close.
    EXPECT_EQ(r.at("rx_trigger_before_bytes"), "8");
    EXPECT_EQ(r.at("rx_trigger_bytes"), "1");
    EXPECT_EQ(r.at("rx_trigger_note"), "");
    EXPECT_EQ(notes.at("rx_trig_bytes_before"), "8");
    EXPECT_EQ(notes.at("rx_trig_bytes_after"), "8");
    EXPECT_EQ(r.at("latency_timer_ms"), "");
  } else {
    // The guest set the adapter's timer to the usual 16 ms; low-latency mode makes it 1.
    EXPECT_EQ(r.at("latency_timer_before_ms"), "16");
    EXPECT_EQ(r.at("latency_timer_ms"), "1");
    EXPECT_EQ(notes.at("latency_timer_after"), "16");
    EXPECT_EQ(r.at("rx_trigger_bytes"), "");
  }
}

TEST_P(BedCheck, NoWindowMetALineError) {
  // QEMU makes no frame, parity or overrun errors, and these runs get no breaks.
  for (const auto& w : windows) {
    SCOPED_TRACE(w.at("baud") + " " + w.at("command_label"));
    for (const char* column : {"frame_errors", "parity_errors", "overruns", "breaks"})
      EXPECT_EQ(w.at(column), "0") << column;
  }
}

INSTANTIATE_TEST_SUITE_P(Guests, BedCheck, ::testing::ValuesIn(kGuests),
                         [](const auto& guest) { return std::string(guest.param.name); });

// A guest whose run a fault on the line ends in the middle of a window of its one baud step.
struct Fault {
  const char* name;     // its directory under the run
  const char* tty;      // the guest's own device
  const char* event;    // the line n7sim logs for the fault: BREAK or UNPLUG
  const char* message;  // the fatal report's message; empty: any
};

const Fault kFaults[] = {
    {"serial-break", "ttyS1", "BREAK", "Break received on the serial line"},
    // The message is the port's own for a device that went away (a hang-up or EIO).
    {"usb-unplug", "ttyUSB0", "UNPLUG", ""},
};

void PrintTo(const Fault& fault, std::ostream* out) { *out << fault.name; }

struct FaultCheck : ::testing::TestWithParam<Fault> {
  void SetUp() override {
    ASSERT_NE(runDir(), "") << "CADENCE_VM_RUN names no run directory";
    dir = runDir() + "/" + GetParam().name;
    out = dir + "/out";
    windows = readCsv(out + "/n7cadenc-windows.csv");
    // The windows that ran before the fault, in run order, and the one it fell in: the
    // command n7sim logged last before the fault's own line.
    const auto log = readLog(dir + "/n7sim.log");
    for (std::size_t i = 1; i < log.size(); ++i) {
      if (log[i].size() == 3 && log[i][2] == GetParam().event) {
        ++faults;
        if (faultCommand.empty()) faultCommand = log[i - 1][2];
      }
    }
  }
  std::string reportEnding() const {
    const auto runs = readCsv(out + "/n7cadenc-runs.csv");
    return runs.size() == 1 ? runs[0].at("ending") : "";
  }
  std::string dir;
  std::string out;
  std::vector<std::map<std::string, std::string>> windows;
  std::size_t faults = 0;
  std::string faultCommand;
};

TEST_P(FaultCheck, TheFaultEndsTheRunThroughTheFatalReportNamingItAndThePort) {
  ASSERT_EQ(faults, 1u) << "n7sim did not make the fault: " << readFile(dir + "/n7sim.err");
  const auto notes = readNotes(out + "/guest.txt");
  EXPECT_EQ(notes.count("status") ? notes.at("status") : "none", "1");
  const std::string console = readFile(out + "/console.txt");
  EXPECT_EQ(console.find(kCompleted), std::string::npos) << console;
  // The runs table records the ending with the report's own text.
  const std::string ending = reportEnding();
  const std::string port = std::string(" in /dev/") + GetParam().tty;
  ASSERT_EQ(ending.rfind("fatal: ", 0), 0u) << ending;
  EXPECT_TRUE(ending.ends_with(port)) << ending;
  if (*GetParam().message != '\0') {
    EXPECT_EQ(ending, std::string("fatal: ") + GetParam().message + port);
  }
  EXPECT_NE(console.find("\n" + ending.substr(7) + "\n"), std::string::npos) << console;
  std::printf("vm bed: %-12s ended: %s\n", GetParam().name, ending.c_str());
}

TEST_P(FaultCheck, TheDataFileAndTheWindowTableEndWithTheWindowBeforeTheFault) {
  const CrLfLines data = readCrLfLines(out + "/n7cadenc.dat");
  EXPECT_TRUE(data.complete) << "the data file ends in the middle of a line";
  ASSERT_FALSE(data.lines.empty());
  EXPECT_EQ(data.lines[0], kTitle);
  const std::vector<std::string> results = resultLines(data.lines);
  // The fault fell in a window after the first and before the last of the step.
  EXPECT_GE(windows.size(), 1u);
  EXPECT_LT(windows.size(), kCommands);
  ASSERT_EQ(results.size(), windows.size());
  for (std::size_t i = 0; i < results.size(); ++i) {
    std::istringstream line(results[i]);
    std::string rate;
    line >> rate;
    EXPECT_EQ(rate, oneDecimal(windows[i].at("rate_per_s"))) << results[i];
    EXPECT_EQ(windows[i].at("baud"), "19200");
    // The window the fault fell in has no row: its line was never written.
    EXPECT_NE(windows[i].at("command_sent"), faultCommand);
    for (const char* column : {"frame_errors", "parity_errors", "overruns", "breaks"})
      EXPECT_EQ(windows[i].at(column), "0") << column;
  }
}

TEST_P(FaultCheck, NothingGoesToTheSummaryOrTheConfiguration) {
  EXPECT_FALSE(std::filesystem::exists(out + "/n7cdm123.wk1"));
  EXPECT_FALSE(std::filesystem::exists(out + "/n7cdm.cfg"));
}

// The pulled adapter ends the run at once: within 0.1 s of the kernel's USB disconnect, on
// the kernel log's own clock (the guest's /init writes its line there as the program ends).
TEST(UnplugCheck, APulledAdapterEndsTheRunWithinATenthOfASecond) {
  ASSERT_NE(runDir(), "") << "CADENCE_VM_RUN names no run directory";
  const std::string out = runDir() + "/usb-unplug/out";
  double disconnect = -1, ended = -1;
  for (const std::string& line : readLines(out + "/dmesg.txt")) {
    const std::size_t close = line.find(']');
    if (line.rfind("[", 0) != 0 || close == std::string::npos) continue;
    const double at = std::stod(line.substr(1, close - 1));
    if (disconnect < 0 && line.find("USB disconnect") != std::string::npos) disconnect = at;
    if (line.find("bed: program ended") != std::string::npos) ended = at;
  }
  ASSERT_GE(disconnect, 0) << readFile(out + "/dmesg.txt");
  ASSERT_GE(ended, 0) << readFile(out + "/dmesg.txt");
  std::printf("vm bed: adapter pulled, the program ended %.3f s after the disconnect\n",
              ended - disconnect);
  EXPECT_GE(ended, disconnect);
  EXPECT_LE(ended - disconnect, 0.1);
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultCheck, ::testing::ValuesIn(kFaults), [](const auto& fault) {
  std::string name = fault.param.name;
  for (char& c : name)
    if (c == '-') c = '_';
  return name;
});

}  // namespace
}  // namespace cadence::testing
