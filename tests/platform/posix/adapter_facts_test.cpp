#include "platform/posix/adapter_facts.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "channels/line_settings.h"
#include "console/key_events.h"
#include "platform/posix/posix_serial_port.h"
#include "platform/posix/terminal.h"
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
    const AdapterFacts facts = readAdapterFacts(dev(c.device), sys());
    EXPECT_EQ(facts.device, dev(c.device));
    EXPECT_EQ(facts.realPath, fs::canonical(dev(c.realName)).string());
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
