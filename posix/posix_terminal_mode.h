#pragma once
// The terminal-mode guard: it puts the keyboard into non-canonical, no-echo mode and, once
// the program has taken the screen, sets the scrolling region, and puts both back on every
// way out. restore() is safe to call any number of times; the destructor calls it too.

#include <termios.h>

#include <functional>
#include <string_view>

#include "platform/console.h"

namespace cadence {

class TerminalModeGuard {
 public:
  /// Writes screen control sequences; empty when the screen is left alone.
  using ScreenOutput = std::function<void(std::string_view)>;

  /// `keyboard` is a descriptor that is a terminal, or -1 for one that is not (it is then
  /// left alone). `screen` writes to a terminal whose status line is on `statusRow`.
  /// `screenOn` false: the screen is written plain for now (too small), and left alone.
  TerminalModeGuard(int keyboard, ScreenOutput screen, int statusRow = kStatusRow,
                    bool screenOn = true)
      : keyboard_(keyboard),
        screen_(std::move(screen)),
        statusRow_(statusRow),
        screenOn_(screenOn) {}
  ~TerminalModeGuard() { restore(); }
  TerminalModeGuard(const TerminalModeGuard&) = delete;
  TerminalModeGuard& operator=(const TerminalModeGuard&) = delete;

  /// Keyboard: no line editing, no echo and no flow control (Ctrl-S would freeze the
  /// screen), while Ctrl-C, Ctrl-\ and Ctrl-Z still make signals and output processing
  /// stays as it was. Screen, once taken: the text rows scroll. The keyboard mode is saved
  /// the first time only, so after a stop the original comes back.
  void setUp();
  /// The program draws its screen from now on: the text rows scroll, at once when set up
  /// and at every setUp() after. Until then the screen is left as it was found (no
  /// scrolling region, the cursor where it is), so text written before appears below
  /// what the terminal shows.
  void takeScreen();
  /// The keyboard mode is the one saved and, when the screen was taken, the whole screen
  /// scrolls again and the cursor goes below the status line. Does nothing when not set up.
  void restore();
  bool active() const { return active_; }
  /// The screen's layout changed (the terminal's size): what setUp() and restore() do to
  /// the screen from now on.
  void relayout(bool screenOn, int statusRow) {
    screenOn_ = screenOn;
    statusRow_ = statusRow;
  }

 private:
  void setScrollRegion();

  int keyboard_;
  ScreenOutput screen_;
  int statusRow_;
  bool screenOn_;
  bool saved_ = false;
  bool active_ = false;
  bool screenTaken_ = false;
  bool screenSet_ = false;  // the scrolling region is set, so restore() puts it back
  termios original_{};
};

}  // namespace cadence
