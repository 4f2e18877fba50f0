#include "posix/posix_line_termios.h"

#include "platform/line_settings.h"

namespace cadence {

namespace {

struct Rate {
  unsigned baud;
  speed_t speed;
};

constexpr Rate kRates[] = {{50, B50},         {75, B75},        {110, B110},     {134, B134},
                           {150, B150},       {200, B200},      {300, B300},     {600, B600},
                           {1200, B1200},     {1800, B1800},    {2400, B2400},   {4800, B4800},
                           {9600, B9600},     {19200, B19200},  {38400, B38400}, {57600, B57600},
                           {115200, B115200}, {230400, B230400}};

}  // namespace

speed_t speedFor(unsigned baud) {
  for (const Rate& rate : kRates)
    if (rate.baud == baud) return rate.speed;
  return B0;
}

unsigned baudFor(speed_t speed) {
  for (const Rate& rate : kRates)
    if (rate.speed == speed) return rate.baud;
  return 0;
}

bool storeLineSettings(const LineSettings& settings, termios& mode) {
  ::cfmakeraw(&mode);
  mode.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  mode.c_cflag |= settings.dataBits == 7 ? CS7 : CS8;
  if (settings.parity != Parity::None) mode.c_cflag |= PARENB;
  if (settings.parity == Parity::Odd) mode.c_cflag |= PARODD;
  if (settings.stopBits == 2) mode.c_cflag |= CSTOPB;
  // The modem lines are never waited for; DTR drops when the last holder closes.
  mode.c_cflag |= CLOCAL | CREAD | HUPCL;
  mode.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  // Receive errors are marked in the data, where they fall: a break as 0xFF 0x00 0x00, a
  // byte with a framing or parity error as 0xFF 0x00 and the byte, a received 0xFF doubled
  // (PARMRK with INPCK; breaks and bad bytes neither ignored nor turned into a signal).
  // The reply reader sees them in the bytes it reads anyway, so the usual exchange pays no
  // system call for them; the driver's counters cannot tell which reply an error hit.
  mode.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | IGNPAR | ISTRIP);
  mode.c_iflag |= INPCK | PARMRK;
  // Reads never block: wait() polls, read() takes what is there.
  mode.c_cc[VMIN] = 0;
  mode.c_cc[VTIME] = 0;
  const speed_t speed = speedFor(settings.baud);
  if (speed == B0) return false;
  ::cfsetispeed(&mode, speed);
  ::cfsetospeed(&mode, speed);
  return true;
}

}  // namespace cadence
