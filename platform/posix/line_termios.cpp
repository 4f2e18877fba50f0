/*
 * Turns a LineSettings into a raw termios mode. It works only on the structure in memory; the
 * caller has to apply it to the device.
 */
#include "platform/posix/line_termios.h"

#include "channels/line_settings.h"

namespace cadence {

// B0 marks a rate that is not in the table. Set on a real line it would mean hang up, so
// storeLineSettings() refuses it.
speed_t speedFor(unsigned baud) {
  switch (baud) {
    case 50: return B50;
    case 75: return B75;
    case 110: return B110;
    case 134: return B134;
    case 150: return B150;
    case 200: return B200;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 1800: return B1800;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    default: return B0;
  }
}

bool storeLineSettings(const LineSettings& settings, termios& mode) {
  ::cfmakeraw(&mode);
  // cfmakeraw() has just set CS8, whose bits include those of CS7; without clearing CSIZE, 7 data
  // bits would stay 8.
  mode.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  mode.c_cflag |= settings.dataBits == 7 ? CS7 : CS8;
  if (settings.parity != Parity::None) mode.c_cflag |= PARENB;
  if (settings.parity == Parity::Odd) mode.c_cflag |= PARODD;
  if (settings.stopBits == 2) mode.c_cflag |= CSTOPB;
  // The modem lines are never waited for; DTR drops when the last holder closes.
  mode.c_cflag |= CLOCAL | CREAD | HUPCL;
  mode.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  // Reads never block: wait() polls, read() takes what is there.
  mode.c_cc[VMIN] = 0;
  mode.c_cc[VTIME] = 0;
  const speed_t speed = speedFor(settings.baud);
  // By now the other fields of `mode` are rewritten, so after false it must not be applied.
  if (speed == B0) return false;
  ::cfsetispeed(&mode, speed);
  ::cfsetospeed(&mode, speed);
  return true;
}

}  // namespace cadence
