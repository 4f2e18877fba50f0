#include "channels/port_channel.h"

#include <algorithm>

#include "console/key_events.h"
#include "platform/deadline.h"
#include "platform/errors.h"
#include "platform/line_settings.h"
#include "platform/platform_settings.h"
#include "platform/serial_port.h"

namespace cadence {

PortChannel::PortChannel(SerialPort& device, KeyEvents& keys, Clock& clock,
                         const PlatformSettings& platform)
    : device_(device), keys_(keys), clock_(clock), platform_(platform) {}

void PortChannel::open(const std::string& portText) {
  keys_.service();
  reply_ = {};
  LineSettings settings = parsePortText(portText, platform_);
  next_ = filled_ = 0;
  field_.reset();
  keysWatched_ = false;
  deviceName_ = settings.device;
  device_.open(settings);
}

void PortChannel::check(const std::string& portText) {
  const LineSettings settings = parsePortText(portText, platform_);
  try {
    device_.claim(settings.device);
  } catch (const FatalError& e) {
    throw FatalError(e.what(), settings.deviceSetting + " (" + settings.device + ")");
  }
}

void PortChannel::release() noexcept {
  close();
  device_.release();
}

void PortChannel::close() {
  reply_ = {};
  next_ = filled_ = 0;
  field_.reset();
  keysWatched_ = false;
  if (device_.isOpen()) device_.close();
}

bool PortChannel::isOpen() const { return device_.isOpen(); }

void PortChannel::discardUntilQuiet(double quietSeconds, double limitSeconds) {
  keys_.service();
  const Deadline limit(clock_, limitSeconds);
  Deadline quietEnd(clock_, quietSeconds);
  next_ = filled_ = 0;
  field_.reset();
  for (;;) {
    // Only input restarts the quiet time; key presses are acted on and the wait goes on.
    const double left = std::min(quietEnd.left(), limit.left());
    if (left <= 0) return;
    if (waitPass(left)) {
      next_ = filled_ = 0;
      quietEnd = Deadline(clock_, quietSeconds);
    }
  }
}

void PortChannel::send(std::string_view command) {
  outgoing_.assign(command);
  outgoing_ += '\r';
  // The one look at the keys per exchange: presses are latched, and a wait that a key
  // wakes acts on it at once, so this is the last point before a command goes out. Steps
  // of all kinds may have come since the last wait: the keys are pulled in afresh.
  keysWatched_ = false;
  keys_.service();
  device_.write(outgoing_);
}

void PortChannel::feedField() {
  if (buffered() && !field_.complete()) {
    next_ += field_.feed(buffer_ + next_, filled_ - next_);
    if (field_.lineError() != ReplyField::LineError::None) lineFailure();
  }
}

void PortChannel::lineFailure() const {
  throw FatalError(field_.lineError() == ReplyField::LineError::Break
                       ? "Break received on the serial line"
                       : "Framing or parity error on the serial line",
                   deviceName_);
}

void PortChannel::checkUnreadForErrors() {
  // Fields are taken into a text of their own: reply() stays the last exchange's.
  std::string rest;
  while (buffered()) {
    feedField();
    if (field_.complete()) field_.take(rest);
  }
}

void PortChannel::waitForInput() { awaitReply(false); }

bool PortChannel::awaitReply(bool takeUsual) {
  for (;;) {
    if (takeUsual && takeUsualReply()) return true;
    // What the field skips (the LF of a reply that ended in CR LF, NULs, blanks) is not
    // the start of a reply: the wait goes on until the reply itself begins, so the
    // reply timeout of the read that follows never covers the module's think time.
    feedField();
    if (field_.started()) return false;
    waitPass(-1);
  }
}

bool PortChannel::readField(std::string& field) {
  feedField();
  if (!field_.complete()) {
    // Only a field still on its way needs the clock.
    const Deadline deadline(clock_, platform_.replyTimeout);
    do {
      const double left = deadline.left();
      if (left <= 0) {
        field_.takePartial(field);
        ++cutReplies_;
        return false;
      }
      waitPass(left);
      feedField();
    } while (!field_.complete());
  }
  if (field_.cut()) ++cutReplies_;
  field_.take(field);
  return true;
}

bool PortChannel::finishExchange() {
  // waitForInput() and readField(), with the same look for the usual reply.
  if (awaitReply(true)) return true;
  const bool whole = readField(replyText_);
  reply_ = replyText_;
  return whole;
}

}  // namespace cadence
