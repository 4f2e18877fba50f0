/*
 * Creates the pseudo-terminal pair and answers questions about its slave side. The constructor
 * opens the master, unlocks and opens the slave, makes it raw, and only then switches the master
 * to non-blocking. The baud and unread queries go through the simulator's own slave descriptor,
 * because both sides share the terminal's settings and input queue with whoever else opens it.
 */
#include "pseudo_terminal.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace n7sim {
namespace {

// Reads errno, so it has to come straight after the call that failed.
[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// On Linux the B constants are codes rather than rates (B9600 is octal 15), hence a table. B0 and
// unlisted codes give 0.
unsigned baudOf(speed_t speed) {
  switch (speed) {
    case B50: return 50;
    case B75: return 75;
    case B110: return 110;
    case B134: return 134;
    case B150: return 150;
    case B200: return 200;
    case B300: return 300;
    case B600: return 600;
    case B1200: return 1200;
    case B1800: return 1800;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    case B230400: return 230400;
    case B460800: return 460800;
    case B500000: return 500000;
    case B576000: return 576000;
    case B921600: return 921600;
    case B1000000: return 1000000;
    case B1152000: return 1152000;
    case B1500000: return 1500000;
    case B2000000: return 2000000;
    case B2500000: return 2500000;
    case B3000000: return 3000000;
    case B3500000: return 3500000;
    case B4000000: return 4000000;
    default: return 0;
  }
}

}  // namespace

PseudoTerminal::PseudoTerminal() {
  // Each descriptor is owned from the moment it is opened, so a failed step closes what the
  // steps before it opened.
  master_.reset(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!master_.valid()) fail("cannot open a pseudo-terminal");
  char name[128];
  // The slave cannot be opened until it is unlocked, so these steps precede the open below.
  if (::grantpt(master_.get()) != 0 || ::unlockpt(master_.get()) != 0 ||
      ::ptsname_r(master_.get(), name, sizeof name) != 0)
    fail("cannot prepare the pseudo-terminal");
  slavePath_ = name;

  slave_.reset(::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  termios tio{};
  if (!slave_.valid() || ::tcgetattr(slave_.get(), &tio) != 0) fail("cannot open " + slavePath_);
  ::cfmakeraw(&tio);
  // CSIZE is a multi-bit field: it must be cleared before CS8 is set, or old size bits could
  // remain.
  tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
  tio.c_cflag |= CS8 | CLOCAL | CREAD;
  // A blocking read returns as soon as one byte is there, with no timer.
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
  ::cfsetispeed(&tio, B9600);
  ::cfsetospeed(&tio, B9600);
  if (::tcsetattr(slave_.get(), TCSANOW, &tio) != 0) fail("cannot set up " + slavePath_);

  // Replies to a tester that has stopped reading are lost, as on a real line; the simulator
  // never blocks on them.
  const int flags = ::fcntl(master_.get(), F_GETFL);
  ::fcntl(master_.get(), F_SETFL, flags | O_NONBLOCK);
}

// Asks the terminal on each call, so a rate the tester changes midway is seen next time.
unsigned PseudoTerminal::currentBaud() const {
  termios tio{};
  if (!slave_.valid() || ::tcgetattr(slave_.get(), &tio) != 0) return 0;
  return baudOf(::cfgetospeed(&tio));
}

// Zero means either nothing waiting or a failed query.
int PseudoTerminal::unreadBySlave() const {
  int count = 0;
  if (!slave_.valid() || ::ioctl(slave_.get(), FIONREAD, &count) != 0) return 0;
  return count;
}

void PseudoTerminal::hangUp() {
  master_.reset();
  slave_.reset();
}

}  // namespace n7sim
