#include "platform/port_channel.h"

#include <algorithm>

#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/key_events.h"
#include "platform/line_settings.h"
#include "platform/platform_settings.h"
#include "platform/serial_port.h"

namespace cadence {

PortChannel::PortChannel(SerialPort& device, KeyEvents& keys, Clock& clock,
                         const PlatformSettings& platform)
    : device_(device), keys_(keys), clock_(clock), platform_(platform) {}

void PortChannel::open(const std::string& portText) {
  keys_.service();
  LineSettings settings = parsePortText(portText, platform_);
  next_ = filled_ = 0;
  field_.take();
  device_.open(settings);
  baud_ = settings.baud;
}

void PortChannel::check(const std::string& portText) {
  const LineSettings settings = parsePortText(portText, platform_);
  try {
    device_.check(settings.device);
  } catch (const PlatformError& e) {
    throw PlatformError(e.what(), settings.deviceSetting + " (" + settings.device + ")");
  }
}

void PortChannel::close() {
  next_ = filled_ = 0;
  field_.take();
  if (device_.isOpen()) device_.close();
}

bool PortChannel::isOpen() const { return device_.isOpen(); }

void PortChannel::settle() {
  keys_.service();
  // Longer than the line time of the longest reply the modules give, plus a margin for
  // a loaded machine's delivery.
  constexpr double kReplyCharacters = 24;
  const double quiet = 0.1 + kReplyCharacters * 10.0 / baud_;
  const double limit = clock_.now() + platform_.replyTimeout;
  double quietUntil = clock_.now() + quiet;
  next_ = filled_ = 0;
  field_.take();
  for (;;) {
    // Only input restarts the quiet time; key presses are acted on and the wait goes on.
    const double end = std::min(quietUntil, limit);
    const double now = clock_.now();
    if (now >= end) return;
    if (waitPass(end - now)) {
      next_ = filled_ = 0;
      quietUntil = clock_.now() + quiet;
    }
  }
}

void PortChannel::send(std::string_view command) {
  frame(command);
  sendFramed();
}

void PortChannel::frame(std::string_view command) {
  outgoing_.assign(command);
  outgoing_ += '\r';
}

void PortChannel::sendFramed() {
  // The one look at the keys per exchange: presses are latched, and a wait that a key
  // wakes acts on it at once, so this is the last point before a command goes out.
  keys_.service();
  device_.write(outgoing_);
}

bool PortChannel::waitPass(double timeout) {
  switch (device_.wait(timeout)) {
    case SerialPort::Wake::Input: readWaiting(); return true;
    case SerialPort::Wake::Key: keys_.service(); return false;
    case SerialPort::Wake::Timeout: return false;
  }
  return false;
}

void PortChannel::readWaiting() {
  next_ = 0;
  filled_ = device_.read(buffer_, sizeof buffer_);
}

bool PortChannel::inputWaiting() {
  if (buffered() || field_.started()) return true;
  if (device_.wait(0) == SerialPort::Wake::Input) readWaiting();
  return buffered();
}

void PortChannel::feedField() {
  if (buffered() && !field_.complete()) next_ += field_.feed(buffer_ + next_, filled_ - next_);
}

void PortChannel::waitForInput() {
  for (;;) {
    // What the field skips (the LF of a reply that ended in CR LF, NULs, blanks) is not
    // the start of a reply: the wait goes on until the reply itself begins, so the
    // reply timeout of the read that follows never covers the module's think time.
    feedField();
    if (field_.started()) return;
    waitPass(-1);
  }
}

bool PortChannel::readField(std::string& field) {
  feedField();
  if (!field_.complete()) {
    // Only a field still on its way needs the clock.
    const double deadline = clock_.now() + platform_.replyTimeout;
    do {
      const double left = deadline - clock_.now();
      if (left <= 0) {
        field_.takePartial(field);
        return false;
      }
      waitPass(left);
      feedField();
    } while (!field_.complete());
  }
  field_.take(field);
  return true;
}

}  // namespace cadence
