#pragma once
// The port channel (the module port): opens the serial device from a port text, sends commands
// framed with one CR, and reads reply fields, servicing function keys while it waits.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/key_events.h"
#include "platform/reply_field.h"
#include "platform/serial_port.h"

namespace cadence {

class Clock;
struct PlatformSettings;

class PortChannel {
 public:
  PortChannel(SerialPort& device, KeyEvents& keys, Clock& clock, const PlatformSettings& platform);

  /// Opens the device named by a port text such as "com2:9600,n,8,1,rs,ds,cs,cd".
  void open(const std::string& portText);
  /// Checks that the device of a port text is there and free, before anything of the run
  /// is written, and takes it for the run (SerialPort::claim()); throws PlatformError
  /// naming the setting and its device ("N7_COM2 (/dev/ttyUSB0)").
  void check(const std::string& portText);
  /// Closes the port and lets go of the device the check took; at the run's end.
  void release() noexcept;
  /// Closes the device; unread input is discarded. Closing a closed port does nothing.
  void close();
  bool isOpen() const;

  /// Discards input until the line has been quiet for `quietSeconds`, waiting at most
  /// `limitSeconds` in all; key presses are acted on meanwhile.
  void discardUntilQuiet(double quietSeconds, double limitSeconds);
  /// Sends the command followed by one carriage return. Pending function keys are acted
  /// on first, so that no command goes out once F10 has been acted on.
  void send(std::string_view command);
  /// Frames a command (the command and one carriage return) for exchange(), which sends
  /// it again and again without copying it.
  void frame(std::string_view command);
  /// Waits without limit until a reply begins to arrive. A key press that wakes the wait
  /// is acted on at once, so F10 ends it; a press that came before the wait is acted on
  /// at the next send. Line feeds, NULs and blanks before the reply do not end the wait.
  void waitForInput();
  /// Reads one reply field into `field`, waiting at most the reply timeout for it to
  /// complete. Returns false on a timeout; `field` then holds what had arrived. A key
  /// press that wakes the wait is acted on at once.
  bool readField(std::string& field);
  /// One exchange of a sampling window: send() of the framed command, waitForInput() and
  /// readField() in one, with the reply kept in the channel (reply()) instead of handed out.
  /// Returns false when the reply timeout cut the reply short.
  bool exchange();
  /// The reply of the last exchange(); valid until the next call of the channel.
  std::string_view reply() const { return reply_; }
  /// How many replies so far were cut: by the reply timeout, or at ReplyField::kMaxLength
  /// bytes without an end (the rest counting as the next reply). Counted off the usual
  /// reply's path, so a sampling window pays nothing for it.
  std::uint64_t cutReplies() const { return cutReplies_; }

 private:
  bool buffered() const { return next_ < filled_; }
  void readWaiting() {
    next_ = 0;
    filled_ = device_.read(buffer_, sizeof buffer_);
  }
  /// One pass of a wait: input that arrived is read into the buffer (true), a key press
  /// is acted on. A negative or infinite timeout (Deadline::kNoLimit) waits without limit.
  /// Inline, as a sampling window makes one every exchange.
  bool waitPass(double timeout) {
    switch (device_.wait(timeout)) {
      case SerialPort::Wake::Input: readWaiting(); return true;
      case SerialPort::Wake::Key: keys_.service(); return false;
      case SerialPort::Wake::Timeout: return false;
    }
    return false;
  }
  void feedField();
  /// The rest of an exchange() whose reply was not taken at once; out of line, so that
  /// the usual exchange keeps few registers.
  [[gnu::noinline]] bool finishExchange();
  /// Waits without limit until a reply begins; with `takeUsual`, a usual reply that is
  /// there whole is taken at once (true).
  bool awaitReply(bool takeUsual);
  /// The usual reply, whole at the start of the buffer, for a field that has not begun:
  /// left in the buffer as reply(), the buffer past it (true). Bytes the same as the
  /// last such reply's whole read need no second look.
  [[gnu::always_inline]] bool takePlainReply() {
    if (!buffered() || !field_.fresh()) return false;
    const char* const bytes = buffer_ + next_;
    const std::size_t size = filled_ - next_;
    std::size_t length;
    if (size == seen_.size && seen_.same(bytes)) {
      length = size - 1;
    } else {
      length = ReplyField::plainReply(bytes, size);
      if (length == ReplyField::kNotPlain) return false;
      if (length + 1 == size) seen_.remember(bytes, size);
    }
    reply_ = std::string_view(bytes, length);
    next_ += length + 1;
    return true;
  }

  SerialPort& device_;
  KeyEvents& keys_;
  Clock& clock_;
  const PlatformSettings& platform_;
  ReplyField field_;
  std::string outgoing_;
  // The reply of exchange(): the usual one stays in buffer_, where it arrived; any other
  // is taken out of the field into replyText_.
  std::string_view reply_;
  std::string replyText_;
  // A read of 8 to 16 bytes (a reply and its CR) as its first and its last eight bytes,
  // which overlap: those bytes, in reads of that size, make the same reply.
  struct SeenReply {
    std::size_t size = 0;  // 0: none
    std::uint64_t head = 0;
    std::uint64_t tail = 0;
    static std::uint64_t word(const char* bytes) {
      std::uint64_t w;
      std::memcpy(&w, bytes, sizeof w);
      return w;
    }
    bool same(const char* bytes) const {
      return word(bytes) == head && word(bytes + size - 8) == tail;
    }
    void remember(const char* bytes, std::size_t bytesSize) {
      if (bytesSize < 8 || bytesSize > 16) return;
      size = bytesSize;
      head = word(bytes);
      tail = word(bytes + size - 8);
    }
  } seen_;
  char buffer_[512];
  std::size_t next_ = 0;
  std::size_t filled_ = 0;
  std::uint64_t cutReplies_ = 0;
};

}  // namespace cadence
