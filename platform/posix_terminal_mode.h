#pragma once
// The terminal-mode guard: it puts the keyboard into non-canonical, no-echo mode and
// sets the scrolling region, and puts both back on every way out. restore() is safe to
// call any number of times; the destructor calls it too.

#include <termios.h>

namespace cadence {

class TerminalModeGuard {
 public:
  /// `keyboard` and `screen` are descriptors that are terminals, or -1 for one that is
  /// not (it is then left alone).
  TerminalModeGuard(int keyboard, int screen) : keyboard_(keyboard), screen_(screen) {}
  ~TerminalModeGuard() { restore(); }
  TerminalModeGuard(const TerminalModeGuard&) = delete;
  TerminalModeGuard& operator=(const TerminalModeGuard&) = delete;

  /// Keyboard: no line editing and no echo, while Ctrl-C and Ctrl-Z still make signals
  /// and output processing stays as it was. Screen: rows 1 to 24 scroll. The keyboard
  /// mode is saved the first time only, so after a stop the original comes back.
  void setUp();
  /// The whole screen scrolls again, the cursor goes below the status line, and the
  /// keyboard mode is the one saved. Does nothing when not set up.
  void restore();
  bool active() const { return active_; }

 private:
  int keyboard_;
  int screen_;
  bool saved_ = false;
  bool active_ = false;
  termios original_{};
};

}  // namespace cadence
