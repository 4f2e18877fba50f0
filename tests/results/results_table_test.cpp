/*
 * Checks the CSV text of the window and runs tables character by character: quoting, column order,
 * decimals, and what is left empty. A small reader, written apart from the writer, turns rows back
 * into fields, so quoting is proved by a round trip as well as by expected text. The window tests
 * start from one filled record and change only the fields they are about, while the runs test
 * builds its records in place. The expected strings spell out the file format, so a column added,
 * moved or rounded differently has to be changed here too.
 */
#include "results/results_table.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>
#include <vector>

namespace cadence {
namespace {

// Splits RFC 4180 text into rows of fields, the way a reader of the format does.
std::vector<std::vector<std::string>> parseCsv(const std::string& text) {
  // Starts with one open row so that rows.back() is valid from the first character. A field is
  // stored only when a comma or CR LF ends it, so the text must end in CR LF or its last row is
  // lost.
  std::vector<std::vector<std::string>> rows(1);
  std::string field;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      // Looks one character ahead to tell a doubled quote from a closing one: in "say ""hi""" with
      // its outer quotes, the first two of the three final quotes give one quote and the third
      // closes the field.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      rows.back().push_back(field);
      field.clear();
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      // Only the pair CR LF ends a row; a lone CR or LF outside quotes is kept as data. Stepping
      // over the LF keeps it out of the next row's first field.
      rows.back().push_back(field);
      field.clear();
      rows.emplace_back();
      ++i;
    } else {
      field += c;
    }
  }
  rows.pop_back();  // after the last CR LF
  return rows;
}

TEST(ResultsTableTest, FieldsAreQuotedOnlyWhereRfc4180NeedsIt) {
  struct Case {
    std::string field;
    std::string written;
  };
  const Case cases[] = {
      {"", ""},
      {"GCS", "GCS"},
      {"DATA %FS", "DATA %FS"},
      {" leading and trailing ", " leading and trailing "},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"\"", "\"\"\"\""},
      {"line\r\nbreak", "\"line\r\nbreak\""},
      {"lone\rcr", "\"lone\rcr\""},
      {"lone\nlf", "\"lone\nlf\""},
      {",\",\"", "\",\"\",\"\"\""},
      {"semi;colon\ttab", "semi;colon\ttab"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(csvField(c.field), c.written) << c.field;
    // The row end is added because the reader drops whatever no CR LF has closed. An empty field
    // still comes back as one row holding one empty field.
    const auto parsed = parseCsv(csvField(c.field) + "\r\n");
    ASSERT_EQ(parsed.size(), 1u) << c.field;
    EXPECT_EQ(parsed[0], std::vector<std::string>{c.field});
  }
}

WindowRecord sampleWindow() {
  WindowRecord w;
  w.runStart = "2026-12-24T06:10:51.250+01:00";
  w.host = "bench-1";
  w.checksumPass = true;
  w.baud = 9600;
  w.baudReadBack = 9600;
  w.label = "DATA %FS";
  w.command = "#01A7";
  w.exchanges = 480;
  // Has more digits than its column keeps: 10.0004 is written as 10.000, as 0.74997 below becomes
  // 0.7500.
  w.elapsedSeconds = 10.0004;
  w.rate = 47.9981f;
  w.lineLimit = 64;
  w.utilisation = 0.74997;
  // Has no column of its own, but the figures agree with it: 1000 / 15.625 is the limit of 64 per
  // second, and the median 17.625 less 15.625 is the turnaround of 2.0.
  w.lineTimeMs = 15.625;
  w.latency = {480, 17.1, 17.625, 18.2, 19.75, 31.0};
  w.turnaroundP50Ms = 2.0;
  w.lineErrors = LineErrorCounts{1, 0, 2, 0};
  // Needs both layers of writing: the backslash and the CR are escaped first, then the comma and
  // quotes make the field a quoted one.
  w.lastReply = std::string(">+0023.45,\"x\"\\\r", 15);
  return w;
}

TEST(ResultsTableTest, AWindowRowHasAFieldForEveryHeaderColumn) {
  const std::string text = windowTableHeader() + windowTableRow(sampleWindow());
  EXPECT_EQ(text,
            "run_start,host,pass,baud,baud_read_back,command_label,command_sent,exchanges,"
            "elapsed_s,rate_per_s,"
            "line_limit_per_s,utilisation,exchange_min_ms,exchange_p50_ms,exchange_p90_ms,"
            "exchange_p99_ms,exchange_max_ms,turnaround_p50_ms,frame_errors,parity_errors,"
            "overruns,breaks,last_reply,replies_cut,mark\r\n"
            "2026-12-24T06:10:51.250+01:00,bench-1,checksum,9600,9600,DATA %FS,#01A7,480,10.000,"
            "47.9981,"
            "64.000,"
            "0.7500,17.100,17.625,18.200,19.750,31.000,2.000,1,0,2,0,"
            "\">+0023.45,\"\"x\"\"\\\\\\x0D\",0,\r\n");
  const auto rows = parseCsv(text);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].size(), rows[0].size());
  // Column 22, counted from 0, is last_reply. Reading the CSV undoes the quoting only, so the
  // doubled backslash and the \x0D remain.
  EXPECT_EQ(rows[1][22], ">+0023.45,\"x\"\\\\\\x0D");
}

// A window whose replies were cut, or whose rate no line carries, is marked: its rate is
// the method's number, no figure of the module.
TEST(ResultsTableTest, AWindowWhoseRateIsNoRealFigureIsMarked) {
  WindowRecord w = sampleWindow();
  w.cutReplies = 235;
  EXPECT_TRUE(windowTableRow(w).ends_with(",235,replies cut\r\n")) << windowTableRow(w);
  // Both reasons share the one mark column, cut replies first, joined by a semicolon that needs no
  // quoting.
  w.aboveLineLimit = true;
  EXPECT_TRUE(windowTableRow(w).ends_with(",235,replies cut; above line limit\r\n"));
  w.cutReplies = 0;
  EXPECT_TRUE(windowTableRow(w).ends_with(",0,above line limit\r\n"));
}

TEST(ResultsTableTest, WhatAWindowDidNotMeasureStaysEmpty) {
  WindowRecord w = sampleWindow();
  w.checksumPass = false;
  // A measured zero is still written: exchanges and rate as 0, utilisation as 0.0000. Only figures
  // that had nothing to be taken from become empty fields.
  w.exchanges = 0;
  w.rate = 0;
  w.utilisation = 0;
  w.latency = {};
  // What the subtraction gives without exchanges: a median of 0 less the 15.625 ms line time. The
  // row must leave it empty, not show a negative time.
  w.turnaroundP50Ms = -15.625;
  w.lineErrors.reset();  // a driver without counters
  w.lastReply.clear();
  w.baudReadBack = 0;  // a port that could not tell
  EXPECT_EQ(windowTableRow(w),
            "2026-12-24T06:10:51.250+01:00,bench-1,plain,9600,,DATA %FS,#01A7,0,10.000,0,64.000,"
            "0.0000,"
            ",,,,,,,,,,,0,\r\n");
}

TEST(ResultsTableTest, ARunRowCarriesTheAdapterFacts) {
  RunFacts run;
  run.runStart = "2026-12-24T06:10:51.250+01:00";
  run.host = "bench-1";
  run.programVersion = "1.0.0";
  run.moduleType = "4017";
  run.settings = "COM2, rates 300-38400, window 10 s";
  run.adapter.device = "/dev/serial/by-id/usb-adapter-if00";
  run.adapter.realPath = "/tmp/fixture-devices/ttyUSB0";
  run.adapter.driver = "ftdi_sio";
  run.adapter.latencyTimerOwnMs = 16;
  run.adapter.latencyTimerMs = 16;
  run.adapter.lowLatency = false;
  // The refusal and the failed restore go into the same note column, joined by a semicolon, while
  // the low_latency column itself says "refused".
  run.adapter.lowLatencyRefusal = "Operation not permitted";
  run.adapter.lowLatencyRestoreFailure = "Input/output error";
  run.adapter.receiveTriggerOwnBytes = 8;
  run.adapter.receiveTriggerBytes = 8;
  run.adapter.receiveTriggerRefusal = "the driver refused it (Permission denied)";
  run.adapter.baudReadBack = 9600;
  run.adapter.keepsErrorCounters = true;
  run.ending = "cancelled (F10)";
  run.adapter.byIdLink = "/dev/serial/by-id/usb-adapter-if00";
  run.runEnd = "2026-12-24T06:11:01.750+01:00";
  run.durationSeconds = 10.5;
  run.report = "n7cadenc-2026-12-24T061051.250+0100.html";
  // In column order: windows compared, windows flagged, median change, largest fall. The fall is
  // written as a positive size, 8.50, while the median keeps its sign, -1.234 becoming -1.23.
  run.change = ChangeSummary{12, 2, -1.234, 8.5};
  run.driveFailures = {"Disk not ready in a:n7cadenc.dat", "Disk full in c:n7cadenc.dat"};
  const std::string text = runsTableHeader() + runsTableRow(run);
  EXPECT_EQ(
      text,
      "run_start,host,program_version,module_type,settings,port_device,real_path,"
      "first_window_baud_read_back,driver,latency_timer_before_ms,latency_timer_ms,low_latency,"
      "low_latency_note,rx_trigger_before_bytes,rx_trigger_bytes,rx_trigger_note,"
      "error_counters,ending,port_by_id,run_end,duration_s,drive_failures,report,"
      "windows_compared,windows_flagged,change_median_percent,largest_fall_percent\r\n"
      "2026-12-24T06:10:51.250+01:00,bench-1,1.0.0,4017,\"COM2, rates 300-38400, window 10 s\","
      "/dev/serial/by-id/usb-adapter-if00,/tmp/fixture-devices/ttyUSB0,9600,ftdi_sio,16,16,"
      "refused,Operation not permitted; not restored at close: Input/output error,8,8,"
      "the driver refused it (Permission denied),yes,cancelled (F10),"
      "/dev/serial/by-id/usb-adapter-if00,2026-12-24T06:11:01.750+01:00,10.500,"
      "Disk not ready in a:n7cadenc.dat; Disk full in c:n7cadenc.dat,"
      "n7cadenc-2026-12-24T061051.250+0100.html,12,2,-1.23,8.50\r\n");

  // A UART whose trigger the port lowered and gave back, and a USB adapter whose driver
  // lowered its timer with low-latency mode.
  RunFacts uart;
  uart.adapter.receiveTriggerOwnBytes = 8;
  uart.adapter.receiveTriggerBytes = 1;
  // With no refusal before it, the restore failure stands alone in its note, without a leading
  // separator.
  uart.adapter.receiveTriggerRestoreFailure = "Device or resource busy";
  uart.adapter.latencyTimerOwnMs = 16;
  uart.adapter.latencyTimerMs = 1;
  EXPECT_EQ(runsTableRow(uart),
            ",,,,,,,,,16,1,,,8,1,not restored at close: Device or resource busy,no,,,,,,,,,,\r\n");

  // With only a device and an ending set, numbers and change figures stay empty instead of reading
  // as 0; error_counters is the exception and says "no".
  RunFacts pty;
  pty.adapter.device = "/dev/pts/3";
  pty.ending = "completed";
  EXPECT_EQ(runsTableRow(pty), ",,,,,/dev/pts/3,,,,,,,,,,,no,completed,,,,,,,,,\r\n");
}

}  // namespace
}  // namespace cadence
