#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/adapter_facts.h"
#include "platform/line_diagnostics.h"

namespace cadence {

struct LineSettings;

/// The raw serial device; an interface so tests can put a scripted module behind it.
class SerialPort {
 public:
  enum class Wake { Input, Key, Timeout };

  virtual ~SerialPort() = default;
  /// Checks that the device is there and is a terminal device that nobody else holds, and
  /// takes it for the run: the device is resolved once (every later open of this name
  /// opens that device, and fails when it is another by now), and it stays held between
  /// the opens until release(). Throws FatalError naming the device ("Device
  /// unavailable", "Serial port busy (...)", ...); nothing is held then.
  virtual void claim(const std::string& device) = 0;
  /// Lets the device go that claim() took; the port is closed first. Never throws.
  virtual void release() {}
  /// Opens the device exclusively at the settings; throws FatalError.
  virtual void open(const LineSettings& settings) = 0;
  /// Drains queued output (bounded), drops DTR and RTS, discards unread input.
  virtual void close() = 0;
  virtual bool isOpen() const = 0;
  /// Writes every byte; throws FatalError when the device fails.
  virtual void write(std::string_view bytes) = 0;
  /// How a wait ended, and what it looked at besides the port.
  struct Woken {
    Wake wake;
    /// The wait watched the keyboard (or found none to watch) with the signals let in, and
    /// pumped what came into the key events: a key check right after it need not poll
    /// for them again.
    bool keysWatched = false;
  };
  /// Waits until input is waiting, keyboard input arrived (it is pumped into the key
  /// events) or the timeout passed; a negative or infinite timeout waits without limit.
  virtual Woken wait(double timeoutSeconds) = 0;
  /// Reads what is waiting without blocking; 0 when nothing is. Throws FatalError
  /// when the device fails or hangs up.
  virtual std::size_t read(char* buffer, std::size_t size) = 0;
  /// What writeWaitRead() did: how the wait woke and what it watched (as Woken), and the
  /// bytes read (0 unless for input).
  struct Received {
    Wake wake;
    bool keysWatched;
    std::size_t got;
  };
  /// The three steps of an exchange in one call, for the sampling window: write(bytes),
  /// wait(-1) and, when that woke for input, read() into `buffer`. An adapter may take
  /// them without the calls between them.
  virtual Received writeWaitRead(std::string_view bytes, char* buffer, std::size_t size) {
    write(bytes);
    const Woken woken = wait(-1);
    return {woken.wake, woken.keysWatched, woken.wake == Wake::Input ? read(buffer, size) : 0};
  }
  /// What the adapter told about itself at the last open (and at its close); empty
  /// facts where the port cannot tell.
  virtual AdapterFacts adapterFacts() const { return {}; }
  /// The driver's line error counters now; empty where it keeps none or the port is closed.
  virtual std::optional<LineErrorCounts> lineErrorCounts() const { return std::nullopt; }
};

}  // namespace cadence
