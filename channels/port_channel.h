#pragma once
// The port channel (the module port): opens the serial device from a port text, sends commands
// framed with one CR, and reads reply fields, servicing function keys while it waits.

#include <string>
#include <string_view>

#include "channels/reply_field.h"
#include "console/key_events.h"
#include "platform/serial_port.h"

namespace cadence {

class Clock;
struct PlatformSettings;

/// A command as it goes on the line: its text and one carriage return. Made once, before
/// a sampling window's zero, and handed to every exchange() of the window.
class FramedCommand {
 public:
  explicit FramedCommand(std::string_view command) : bytes_(command) { bytes_ += '\r'; }
  std::string_view bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

class PortChannel {
 public:
  PortChannel(SerialPort& device, KeyEvents& keys, Clock& clock, const PlatformSettings& platform);

  /// Opens the device named by a port text such as "com2:9600,n,8,1,rs,ds,cs,cd".
  void open(const std::string& portText);
  /// Checks that the device of a port text is there and free, before anything of the run
  /// is written, and takes it for the run (SerialPort::claim()); throws FatalError
  /// naming the setting and its device ("N7_COM2 (/dev/ttyUSB0)").
  void check(const std::string& portText);
  /// Closes the port and lets go of the device the check took; at the run's end.
  void release() noexcept;
  /// Closes the device; unread input is discarded. Closing a closed port does nothing.
  void close();
  bool isOpen() const;
  /// The device of the last open (as its setting names it), for the errors of the line.
  const std::string& device() const { return deviceName_; }

  /// Discards input until the line has been quiet for `quietSeconds`, waiting at most
  /// `limitSeconds` in all; key presses are acted on meanwhile.
  void discardUntilQuiet(double quietSeconds, double limitSeconds);
  /// Sends the command followed by one carriage return. Pending function keys are acted
  /// on first, so that no command goes out once F10 has been acted on.
  void send(std::string_view command);
  /// Waits without limit until a reply begins to arrive. A key press that wakes the wait
  /// is acted on at once, so F10 ends it; a press that came before the wait is acted on
  /// at the next send. Line feeds, NULs and blanks before the reply do not end the wait.
  void waitForInput();
  /// Reads one reply field into `field`, waiting at most the reply timeout for it to
  /// complete. Returns false on a timeout; `field` then holds what had arrived. A key
  /// press that wakes the wait is acted on at once. A receive error that the port marked
  /// in the bytes (a break, a framing or parity error) throws FatalError naming it and
  /// the device, as waitForInput() and exchange() do.
  bool readField(std::string& field);
  /// One exchange of a sampling window: send() of the command, waitForInput() and
  /// readField() in one, with the reply kept in the channel (reply()) instead of handed out.
  /// Returns false when the reply timeout cut the reply short. Inline, as the loop of a
  /// sampling window is little else.
  [[gnu::always_inline]] bool exchange(const FramedCommand& command) {
    // As send(), waitForInput() and readField() one after the other. With nothing left
    // from the reply before, the send, the wait and the read go in one call of the port,
    // and the usual reply is taken where it arrived. Between two exchanges the window only
    // reads its clock, so a wait that has just watched the keyboard leaves nothing to pull
    // in.
    actOnKeys();
    if (buffered()) {
      device_.write(command.bytes());
      return finishExchange();
    }
    const SerialPort::Received received =
        device_.writeWaitRead(command.bytes(), buffer_, kReadSize);
    keysWatched_ = received.keysWatched;
    next_ = 0;
    filled_ = received.got;
    if (received.wake == SerialPort::Wake::Input && takeUsualReply()) return true;
    if (received.wake == SerialPort::Wake::Key) actOnKeys();
    return finishExchange();
  }
  /// Looks through what the reads brought beyond the last reply (bytes that stay unread
  /// when a sampling window ends) for a receive error the port marked, and throws its
  /// FatalError as readField() would; what it looks through is dropped. Once a window.
  void checkUnreadForErrors();
  /// The reply of the last exchange(); valid until the next call of the channel.
  std::string_view reply() const { return reply_; }
  /// How many replies so far were cut: by the reply timeout, or at ReplyField::kMaxLength
  /// bytes without an end (the rest counting as the next reply). Counted off the usual
  /// reply's path, so a sampling window pays nothing for it.
  std::uint64_t cutReplies() const { return cutReplies_; }

 private:
  /// Bytes one read of the port may bring.
  static constexpr std::size_t kReadSize = 512;

  bool buffered() const { return next_ < filled_; }
  void readWaiting() {
    next_ = 0;
    filled_ = device_.read(buffer_, kReadSize);
  }
  /// The key check of a step boundary. Right after a wait that watched the keyboard with
  /// the signals let in, what there was to pull in is in: only the presses it latched are
  /// acted on. Otherwise the keys service pulls input in first.
  void actOnKeys() {
    if (keysWatched_) {
      keysWatched_ = false;
      keys_.serviceLatched();
    } else {
      keys_.service();
    }
  }
  /// One pass of a wait: input that arrived is read into the buffer (true), a key press
  /// is acted on. A negative or infinite timeout (Deadline::kNoLimit) waits without limit.
  /// Inline, as a sampling window makes one every exchange.
  bool waitPass(double timeout) {
    const SerialPort::Woken woken = device_.wait(timeout);
    keysWatched_ = woken.keysWatched;
    switch (woken.wake) {
      case SerialPort::Wake::Input: readWaiting(); return true;
      case SerialPort::Wake::Key: actOnKeys(); return false;
      case SerialPort::Wake::Timeout: return false;
    }
    return false;
  }
  void feedField();
  /// Throws the FatalError of a receive error the field met.
  [[noreturn, gnu::noinline]] void lineFailure() const;
  /// The rest of an exchange() whose reply was not taken at once; out of line, so that
  /// the usual exchange keeps few registers.
  [[gnu::noinline]] bool finishExchange();
  /// Waits without limit until a reply begins; with `takeUsual`, a usual reply that is
  /// there whole is taken at once (true).
  bool awaitReply(bool takeUsual);
  /// The usual reply (ReplyField::usualReply()), the whole of what is buffered, for a field
  /// that has not begun: left in the buffer as reply(), the buffer emptied (true).
  [[gnu::always_inline]] bool takeUsualReply() {
    if (!field_.fresh()) return false;
    const char* const bytes = buffer_ + next_;
    // With nothing buffered the size is 0, which is no usual reply.
    const std::size_t length = ReplyField::usualReply(bytes, filled_ - next_);
    if (length == ReplyField::kNotUsual) return false;
    reply_ = std::string_view(bytes, length);
    next_ = filled_;
    return true;
  }

  SerialPort& device_;
  KeyEvents& keys_;
  Clock& clock_;
  const PlatformSettings& platform_;
  std::string deviceName_;  // the device of the last open, for the receive errors
  ReplyField field_;
  std::string outgoing_;
  // The reply of exchange(): the usual one stays in buffer_, where it arrived; any other
  // is taken out of the field into replyText_.
  std::string_view reply_;
  std::string replyText_;
  // The last wait watched the keyboard and let the signals in (see actOnKeys()).
  bool keysWatched_ = false;
  // Reads fill at most kReadSize bytes; the rest is there so that usualReply() can load
  // its 16 bytes wherever in the buffer a reply begins. Zeroed once, so those loads never
  // see bytes that were never written.
  char buffer_[kReadSize + ReplyField::kUsualReadMax]{};
  std::size_t next_ = 0;
  std::size_t filled_ = 0;
  std::uint64_t cutReplies_ = 0;
};

}  // namespace cadence
