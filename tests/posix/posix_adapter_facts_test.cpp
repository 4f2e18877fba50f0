#include "posix/posix_adapter_facts.h"
#include "results/trigger_advice.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "console/key_events.h"
#include "platform/line_settings.h"
#include "posix/posix_serial_port.h"
#include "posix/posix_terminal.h"
#include "support/pty_pair.h"
#include "support/temp_dir.h"

namespace cadence {
namespace {

namespace fs = std::filesystem;
using testing::PtyPair;
using testing::TempDir;
using testing::writeFile;

// A fake /dev and /sys laid out as Linux lays them out for a USB serial adapter
// (usb-serial bus, latency timer beside the device), a USB modem-class adapter (no
// timer) and an adapter whose timer sysfs keeps only on the usb-serial bus.
struct AdapterFactsTest : ::testing::Test {
  AdapterFactsTest() {
    for (const char* dir :
         {"dev/serial/by-id", "sys/bus/usb-serial/drivers/ftdi_sio",
          "sys/bus/usb-serial/drivers/pl2303", "sys/bus/usb/drivers/cdc_acm",
          "sys/bus/usb-serial/devices/ttyUSB0", "sys/bus/usb-serial/devices/ttyUSB1",
          "sys/devices/usb1/1-1:1.0", "sys/devices/usb1/1-2:1.0", "sys/class/tty/ttyUSB0",
          "sys/class/tty/ttyUSB1", "sys/class/tty/ttyACM0"})
      fs::create_directories(dir_.path() / dir);
    for (const char* device : {"dev/ttyUSB0", "dev/ttyUSB1", "dev/ttyACM0", "dev/ttyS4"})
      writeFile(dir_ / device, "");
    fs::create_symlink("../../ttyUSB0",
                       dir_.path() / "dev/serial/by-id/usb-Maker_Adapter-if00-port0");

    const fs::path sys = dir_.path() / "sys";
    // ttyUSB0: device -> the usb-serial device, which holds the timer and the driver link.
    writeFile((sys / "bus/usb-serial/devices/ttyUSB0/latency_timer").string(), "16\n");
    fs::create_symlink("../../drivers/ftdi_sio", sys / "bus/usb-serial/devices/ttyUSB0/driver");
    fs::create_symlink("../../../bus/usb-serial/devices/ttyUSB0", sys / "class/tty/ttyUSB0/device");
    // ttyUSB1: the tty's device is the USB interface; the timer sits on the bus only.
    fs::create_symlink("../../../../bus/usb-serial/drivers/pl2303",
                       sys / "devices/usb1/1-2:1.0/driver");
    fs::create_symlink("../../../devices/usb1/1-2:1.0", sys / "class/tty/ttyUSB1/device");
    writeFile((sys / "bus/usb-serial/devices/ttyUSB1/latency_timer").string(), "1\n");
    // ttyACM0: a modem-class adapter, no latency timer at all.
    fs::create_symlink("../../../../bus/usb/drivers/cdc_acm", sys / "devices/usb1/1-1:1.0/driver");
    fs::create_symlink("../../../devices/usb1/1-1:1.0", sys / "class/tty/ttyACM0/device");
  }

  std::string dev(const std::string& name) const { return dir_ / ("dev/" + name); }
  std::string sys() const { return dir_ / "sys"; }

  TempDir dir_;
};

TEST_F(AdapterFactsTest, SysfsGivesTheRealPathDriverAndLatencyTimer) {
  struct Case {
    std::string device;
    std::string realName;
    std::string driver;
    std::optional<int> timer;
    std::string timerFile;
  };
  const Case cases[] = {
      {"serial/by-id/usb-Maker_Adapter-if00-port0", "ttyUSB0", "ftdi_sio", 16,
       "sys/class/tty/ttyUSB0/device/latency_timer"},
      {"ttyUSB0", "ttyUSB0", "ftdi_sio", 16, "sys/class/tty/ttyUSB0/device/latency_timer"},
      {"ttyUSB1", "ttyUSB1", "pl2303", 1, "sys/bus/usb-serial/devices/ttyUSB1/latency_timer"},
      {"ttyACM0", "ttyACM0", "cdc_acm", std::nullopt, ""},
      {"ttyS4", "ttyS4", "", std::nullopt, ""},  // not in sysfs at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    const AdapterFacts facts = readAdapterFacts(dev(c.device), sys(), dir_ / "dev/serial/by-id");
    EXPECT_EQ(facts.device, dev(c.device));
    EXPECT_EQ(facts.realPath, fs::canonical(dev(c.realName)).string());
    // The stable name: the by-id link that leads to the device, however it was named.
    EXPECT_EQ(facts.byIdLink, c.realName == "ttyUSB0"
                                  ? dir_ / "dev/serial/by-id/usb-Maker_Adapter-if00-port0"
                                  : "");
    EXPECT_EQ(facts.driver, c.driver);
    EXPECT_EQ(facts.latencyTimerMs, c.timer);
    EXPECT_EQ(facts.latencyTimerPath, c.timerFile.empty() ? "" : dir_ / c.timerFile);
    // The command names the device under /sys, where the operator lowers the timer.
    EXPECT_EQ(facts.latencyTimerFix, c.timer ? "echo 1 | sudo tee /sys/bus/usb-serial/devices/" +
                                                   c.realName + "/latency_timer"
                                             : "");
  }
}

TEST_F(AdapterFactsTest, WhatCannotBeReadStaysEmpty) {
  // A device that is gone keeps the path as given; a timer file with no number in it is no timer.
  const AdapterFacts gone = readAdapterFacts(dev("ttyUSB9"), sys());
  EXPECT_EQ(gone.realPath, dev("ttyUSB9"));
  EXPECT_EQ(gone.driver, "");

  for (const char* text : {"", "fast\n", "-1\n", "16 ms\n"}) {
    writeFile((fs::path(sys()) / "bus/usb-serial/devices/ttyUSB0/latency_timer").string(), text);
    EXPECT_FALSE(readAdapterFacts(dev("ttyUSB0"), sys()).latencyTimerMs) << text;
  }
}

// The 8250 driver's receive FIFO trigger sits on the tty itself: class/tty/ttyS4/rx_trig_bytes.
TEST_F(AdapterFactsTest, TheReceiveTriggerIsLoweredToOneForTheRunAndGivenBack) {
  const fs::path tty = fs::path(sys()) / "class/tty/ttyS4";
  const fs::path file = tty / "rx_trig_bytes";
  fs::create_directories(tty);
  struct Case {
    const char* text;  // the attribute's content; nullptr: the driver offers none
    std::optional<int> before;
    bool changed;
  };
  const Case cases[] = {
      {"8\n", 8, true},
      {"14\n", 14, true},
      {"1\n", 1, false},
      {"", std::nullopt, false},  // a UART without a FIFO tells no level
      {nullptr, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "no attribute");
    fs::remove(file);
    if (c.text) writeFile(file.string(), c.text);
    EXPECT_EQ(readAdapterFacts(dev("ttyS4"), sys()).receiveTriggerBytes, c.before);
    const ReceiveTriggerRequest request = lowerReceiveTrigger(dev("ttyS4"), sys());
    EXPECT_EQ(request.before, c.before);
    EXPECT_EQ(request.now, c.before ? std::optional<int>(1) : std::nullopt);
    EXPECT_EQ(request.changed, c.changed);
    EXPECT_EQ(request.refusal, "");
    if (c.before) {
      EXPECT_EQ(readAdapterFacts(dev("ttyS4"), sys()).receiveTriggerBytes, 1);
    }
    EXPECT_EQ(restoreReceiveTrigger(request), "");
    EXPECT_EQ(readAdapterFacts(dev("ttyS4"), sys()).receiveTriggerBytes, c.before);
  }
}

TEST_F(AdapterFactsTest, ARefusedReceiveTriggerIsRecordedAndNothingIsGivenBack) {
  // A read-only sysctl, read-only for root too, stands in for a driver that refuses.
  const fs::path tty = fs::path(sys()) / "class/tty/ttyS4";
  fs::create_directories(tty);
  fs::create_symlink("/proc/sys/kernel/ngroups_max", tty / "rx_trig_bytes");
  const ReceiveTriggerRequest request = lowerReceiveTrigger(dev("ttyS4"), sys());
  ASSERT_TRUE(request.before);
  EXPECT_GT(*request.before, 1);
  EXPECT_EQ(request.now, request.before);
  EXPECT_FALSE(request.changed);
  EXPECT_EQ(request.refusal.rfind("the driver refused it (", 0), 0u) << request.refusal;
  EXPECT_EQ(restoreReceiveTrigger(request), "");
}

TEST_F(AdapterFactsTest, TheTriggerAdviceComesOnlyWhereAReplyIsShorterThanTheTrigger) {
  const fs::path tty = fs::path(sys()) / "class/tty/ttyS4";
  fs::create_directories(tty);
  writeFile((tty / "rx_trig_bytes").string(), "8\n");
  AdapterFacts uart = readAdapterFacts(dev("ttyS4"), sys());
  struct Case {
    std::optional<int> trigger;
    std::size_t reply;
    bool advice;
  };
  const Case cases[] = {{8, 6, true},   {8, 7, true},  {8, 8, false},
                        {14, 10, true}, {1, 3, false}, {std::nullopt, 3, false}};
  for (const Case& c : cases) {
    uart.receiveTriggerBytes = c.trigger;
    const std::string advice = receiveTriggerAdvice(uart, c.reply);
    EXPECT_EQ(!advice.empty(), c.advice) << c.trigger.value_or(-1) << " " << c.reply;
  }
  uart.receiveTriggerBytes = 8;
  uart.receiveTriggerRefusal = "the driver refused it (Permission denied)";
  const std::string advice = receiveTriggerAdvice(uart, 6);
  for (const char* part : {"interrupts only after 8 bytes", "shortest reply (6 characters)",
                           "failed: the driver refused it (Permission denied)",
                           "echo 1 > /sys/class/tty/ttyS4/rx_trig_bytes",
                           "KERNEL==\"ttyS4\", ATTR{rx_trig_bytes}=\"1\""})
    EXPECT_NE(advice.find(part), std::string::npos) << part << "\n" << advice;
}

// A pseudo-terminal keeps no serial settings and no error counters: the port says so.
struct PtyAdapterTest : ::testing::Test, testing::ScriptPipes {
  PtyPair line;
  KeyEvents keys;
  PosixTerminal terminal{keys, input[0], output[1]};
  PosixSerialPort port{terminal};
};

TEST_F(PtyAdapterTest, ARefusedLowLatencyModeIsRecordedAndNothingIsGivenBack) {
  const LowLatencyRequest request = requestLowLatency(line.slave());
  EXPECT_FALSE(request.took);
  EXPECT_FALSE(request.changed);
  EXPECT_NE(request.refusal, "");
  EXPECT_EQ(restoreLowLatency(line.slave(), request), "");
  EXPECT_FALSE(readLineErrorCounts(line.slave()));
}

TEST_F(PtyAdapterTest, TheOpenPortGivesItsFacts) {
  LineSettings settings;
  settings.device = line.path();
  settings.baud = 19200;
  port.open(settings);
  const AdapterFacts facts = port.adapterFacts();
  EXPECT_EQ(facts.device, line.path());
  EXPECT_EQ(facts.realPath, fs::canonical(line.path()).string());
  EXPECT_EQ(facts.driver, "");
  EXPECT_FALSE(facts.latencyTimerMs);
  ASSERT_TRUE(facts.lowLatency.has_value());
  EXPECT_FALSE(*facts.lowLatency);
  EXPECT_NE(facts.lowLatencyRefusal.find("no serial settings"), std::string::npos)
      << facts.lowLatencyRefusal;
  EXPECT_EQ(facts.baudReadBack, 19200u);
  EXPECT_FALSE(facts.keepsErrorCounters);
  EXPECT_FALSE(port.lineErrorCounts());

  port.close();
  EXPECT_EQ(port.adapterFacts().lowLatencyRestoreFailure, "");
  EXPECT_EQ(port.adapterFacts().realPath, facts.realPath);  // the facts outlive the close
}

}  // namespace
}  // namespace cadence
