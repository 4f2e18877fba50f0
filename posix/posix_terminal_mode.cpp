/*
 * Switches the keyboard between the mode it was found in and the program's own, and the scrolling
 * region with it. setUp() and restore() may alternate, as around a stop. The saved mode and
 * screenTaken_ outlast restore(), so the next setUp() sets the region again.
 */
#include "posix/posix_terminal_mode.h"

#include <cerrno>

#include "console/screen_codes.h"

namespace cadence {

namespace {

void setMode(int fd, const termios& mode) {
  while (::tcsetattr(fd, TCSANOW, &mode) != 0 && errno == EINTR) {
  }
}

}  // namespace

void TerminalModeGuard::setUp() {
  if (keyboard_ >= 0) {
    // Saved only once, so a mode the shell left behind during a stop is never taken for the
    // original.
    if (!saved_) saved_ = ::tcgetattr(keyboard_, &original_) == 0;
    if (saved_) {
      termios mode = original_;
      mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
      mode.c_lflag |= ISIG;
      mode.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF);
      // One byte is enough for a read to return; reads happen only after poll said so.
      mode.c_cc[VMIN] = 1;
      mode.c_cc[VTIME] = 0;
      setMode(keyboard_, mode);
    }
  }
  active_ = true;
  if (screenTaken_) setScrollRegion();
}

void TerminalModeGuard::takeScreen() {
  if (screenTaken_) return;
  screenTaken_ = true;
  if (active_) setScrollRegion();
}

void TerminalModeGuard::setScrollRegion() {
  if (!screen_ || !screenOn_) return;
  screen_(scrollTextRows(statusRow_));
  screenSet_ = true;
}

void TerminalModeGuard::restore() {
  if (!active_) return;
  // Cleared before the codes go out: writing them can act on a stop, which calls restore() again
  // and must find nothing left to do.
  active_ = false;
  if (screenSet_ && screenOn_) screen_(screenRestore(statusRow_));
  screenSet_ = false;
  if (keyboard_ >= 0 && saved_) setMode(keyboard_, original_);
}

}  // namespace cadence
