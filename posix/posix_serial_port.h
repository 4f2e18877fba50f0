#pragma once
// The module's serial device on Linux: opened exclusively and raw at the line settings,
// polled together with the keyboard, and closed without ever hanging on a wedged line.

#include <poll.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/serial_port.h"
#include "posix/posix_adapter_facts.h"
#include "posix/posix_port_lock.h"
#include "posix/posix_unique_fd.h"

namespace cadence {

class PosixTerminal;

/// Why a device cannot serve as the module's port (missing, a directory, not a terminal
/// device such as /dev/null), or "" when it can. The device is opened and closed again;
/// one that another program holds exclusively counts as usable, and one whose lock file
/// another run holds is not opened at all (its line is that run's).
std::string terminalDeviceProblem(const std::string& device);

class PosixSerialPort : public SerialPort {
 public:
  /// The terminal supplies the keyboard to wait on beside the port; the lock files of
  /// claim() go into the first usable of `lockDirectories`.
  explicit PosixSerialPort(PosixTerminal& terminal, std::vector<std::string> lockDirectories =
                                                        PortLock::defaultDirectories());
  ~PosixSerialPort() override;
  PosixSerialPort(const PosixSerialPort&) = delete;
  PosixSerialPort& operator=(const PosixSerialPort&) = delete;

  /// Resolves the device's links once (realpath) and keeps its device number, takes its
  /// lock file (see PortLock) and checks that no program holds the device itself.
  void claim(const std::string& device) override;
  void release() override;
  /// A port that is open is closed first. A device claimed opens at its real path, and
  /// must still be the device number found then ("Device changed"). Throws FatalError
  /// naming the device: "Device unavailable", "Permission denied", "Serial port busy
  /// (held by another program)", or a rate the driver did not take.
  void open(const LineSettings& settings) override;
  /// The lock file the claim holds, "" when none.
  const std::string& lockFile() const { return lock_.path(); }
  /// Never throws; failures of a device that is going away are of no use here.
  void close() override;
  bool isOpen() const override { return fd_.valid(); }
  void write(std::string_view bytes) override;
  Woken wait(double timeoutSeconds) override;
  std::size_t read(char* buffer, std::size_t size) override;
  Received writeWaitRead(std::string_view bytes, char* buffer, std::size_t size) override;
  /// The device's real path, driver, latency timer, whether low-latency mode took (and
  /// why not), the rate read back and whether the driver keeps error counters; after a
  /// close also why low-latency mode could not be given back, if it could not.
  AdapterFacts adapterFacts() const override { return facts_; }
  std::optional<LineErrorCounts> lineErrorCounts() const override;

 private:
  [[noreturn]] void fail(const std::string& message) const;
  /// Waits (bounded) until queued output has gone out; false when some is still queued.
  bool drainOutput();
  /// Keeps the keyboard in the wait set in step with the terminal (it goes away when
  /// the terminal does).
  void watchKeyboard();
  // The bodies of write(), wait() and read(), which writeWaitRead() takes in one, without
  // the calls.
  [[gnu::always_inline]] void writeBytes(std::string_view bytes);
  [[gnu::always_inline]] Woken waitFor(int milliseconds);
  [[gnu::always_inline]] std::size_t readBytes(char* buffer, std::size_t size);
  // The rare ends of writeBytes() and readBytes(), out of line: the rest of a write the
  // driver did not take whole, and a read that gave nothing (`n` what read() returned).
  [[gnu::noinline]] void writeRest(std::string_view bytes);
  [[gnu::noinline]] std::size_t readNothing(ssize_t n);

  PosixTerminal& terminal_;
  UniqueFd fd_;
  std::string device_;
  unsigned baud_ = 0;
  bool exclusive_ = false;
  // The wait set (port and keyboard), registered once per open: a wait then costs one
  // epoll_pwait, not a fresh poll of both terminals every exchange.
  UniqueFd waitSet_;
  int watchedKeyboard_ = -1;
  AdapterFacts facts_;
  LowLatencyRequest lowLatency_;
  ReceiveTriggerRequest receiveTrigger_;
  // What claim() took: the name as set, its real path and device number, and its lock.
  std::string claimed_;
  std::string claimedPath_;
  dev_t claimedDevice_ = 0;
  PortLock lock_;
};

}  // namespace cadence
