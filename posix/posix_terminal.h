#pragma once
// The console, the keyboard and the pause on a Linux terminal.
//
// When stdout is a terminal the screen is driven with VT100 sequences: rows 1 to 24
// scroll and row 25 keeps the status line (on a screen of exactly 24 rows, rows 1 to 23
// and row 24). When it is not (a pipe, a log) no control sequence is written at all;
// cursor placement becomes a line end and blanks. A terminal that cannot show the screen
// (TERM unset, empty or "dumb"; fewer than 80 columns or 24 rows, which one line says)
// gets that plain output too. When the terminal changes its size (SIGWINCH) the choice is
// made again: the status line and the scrolling rows are drawn again where the size has
// room for them, and a terminal that became too small gets the plain output.
//
// The terminal is left as it was found until the program needs it: the keyboard mode
// changes at the first answer, pause or wait for a key, and at the first clear or cursor
// placement, where the program takes the screen, the scrolling region is set too. Text
// written before that (the fatal report of a preset run) goes below what the terminal
// shows, and the terminal is left as it was.
//
// Text shown on a terminal has every byte outside printable ASCII as '?', so bytes from
// outside (replies, answers, file fields) keep their columns and cannot steer the
// terminal; the program's own control sequences take a path of their own. Output that
// is not a terminal gets the bytes as they are.
//
// Console writes never block for good: they wait for room where signals get in, and watch
// the keyboard meanwhile. Once a terminating signal or F10 came, a write waits a bounded
// time and what a stalled terminal does not take is dropped, so the orderly end still
// writes its files. A closed pipe or a terminal that hung up ends the run as SIGHUP does;
// any other failure of the output (a full disk under a redirected stdout) is a
// FatalError, thrown by the console call that met it.
//
// When stdin is a terminal it is read in non-canonical mode: pump() and every wait pick
// up F9 and F10 as they arrive, and answers are typed into our own line editor. Keys
// other than F9 and F10 that arrive outside an answer are kept (up to one answer's worth)
// as type-ahead for the next answer, unless a pause or the wait for a key drops them.
// A pause and the wait for a key end early only on a key pressed while they run.
// When stdin is not a terminal, answers are read line by line and echoed, so a script
// can drive the dialog and a log shows the answers; there are no key events then.
//
// SIGINT, SIGTERM, SIGHUP and SIGQUIT act as an F10 press once F10 is armed and throw
// Interrupted before that. Ctrl-Z puts the terminal back before the program stops and
// sets it up again when it continues, with the screen drawn again as it was. The
// terminal is put back on every way out: the destructor, restore(), std::exit and
// std::terminate.
//
// What the keys, the answers and the signals mean is the answer reader's
// (console/answer_reader.h), which the tests run on a fake terminal; this adapter hands it
// the bytes, the echo and the signal flags, and keeps the terminal's modes.

#include <string>
#include <string_view>

#include "console/answer_reader.h"
#include "console/screen_layout.h"
#include "console/screen_model.h"
#include "console/terminal_input.h"
#include "platform/console.h"
#include "platform/key_source.h"
#include "platform/pause.h"
#include "posix/posix_signals.h"
#include "posix/posix_terminal_mode.h"

namespace cadence {

class KeyEvents;

class PosixTerminal : public Console,
                      public KeySource,
                      public Pause,
                      private InputBytes,
                      private AnswerEcho,
                      private SignalSource {
 public:
  /// Works on stdin and stdout; tests hand in other descriptors (pipes, a pseudo-terminal).
  explicit PosixTerminal(KeyEvents& keys, int input = 0, int output = 1);
  ~PosixTerminal() override;
  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;

  void write(std::string_view text) override;
  void endLine() override;
  void clearText() override;
  void placeCursor(int row, int column) override;
  bool readLine(std::string& line) override;
  bool interactive() const override { return inputIsTerminal_ && outputIsTerminal_; }
  void waitAnyKey() override;

  /// The step boundary: acts on signals at every call; at most every few milliseconds
  /// it lets pending signals in and reads the keyboard.
  void pump() override;

  void wait(double seconds) override;

  /// The keyboard descriptor to poll beside the serial port; -1 when stdin is not a
  /// terminal, the terminal went away, or the keyboard is still as it was found (in line
  /// mode nothing arrives before Enter; what was typed is read once it is taken).
  int keyboardFd() const { return reader_.keyboard() && keyboardTaken_ ? input_ : -1; }
  /// Reads waiting keyboard input at once, without the rate limit of pump(), and acts
  /// on signals. True when a byte arrived. Throws Interrupted like pump().
  bool pumpNow();

  /// Puts the terminal back as it was found; safe to call more than once.
  void restore();

  /// The terminal bell; nothing when stdout is not a terminal.
  void bell();

  /// Why the console's output failed for a reason other than a hang-up (a full disk under
  /// a redirected stdout), as one line; empty when it did not. The console call that met
  /// the failure threw it as a FatalError; later output is dropped.
  const std::string& outputFailure() const { return outputFailure_; }

 private:
  /// Writes bytes as they are, waiting for room where signals get in (see above).
  void send(std::string_view bytes);
  void outputGone(int error);
  /// Throws the output failure once, from the console call that follows it.
  void throwOutputFailure();
  /// Hands the keys that arrived while a write waits for room to the reader; true when
  /// that ends the program (an armed F10, or the keyboard gone).
  bool keyDuringWrite();
  void redraw();
  /// The keyboard in the program's mode from now on (see TerminalModeGuard::setUp()).
  void takeKeyboard() override;
  /// The program draws its screen from now on: the keyboard, and the scrolling region.
  void takeScreen();
  /// The screen is drawn with sequences and the model follows it.
  bool drawsScreen() const { return layout_.screen && screenTaken_; }
  /// The model follows what is written: the program has taken a screen that can show it.
  bool followsScreen() const { return screenCapable_ && screenTaken_; }
  /// The terminal's size changed (SIGWINCH): the status line and the scrolling rows drawn
  /// again when it has room for them, plain output as at start when it has not.
  void relayout();
  bool signalWaiting() const { return signals_.any() || deferredSignal_ != 0; }
  void actOnStops();
  void stopForShell();

  // What the answer reader reads and writes through (console/terminal_input.h).
  Wake waitForInput(const Deadline& deadline, bool watch) override;
  Read readInput(char* buffer, std::size_t size) override;
  void echo(std::string_view bytes) override;
  void echoLine(std::string_view line) override;
  bool signalPending() const override { return signalWaiting(); }
  int takeTerminating() override;
  int takeKept() override;
  void keep(int signo) override { deferredSignal_ = signo; }
  void ending() override { ending_ = true; }
  int hangUpSignal() const override;

  const int input_;
  const int output_;
  const bool inputIsTerminal_;
  const bool outputIsTerminal_;
  const bool screenCapable_;     // a terminal whose type takes the screen's control sequences
  ScreenLayout layout_;          // how stdout is driven now (the size may change it)
  const int ownOutput_;          // our own non-blocking descriptor on stdout, or -1
  const int out_;                // what output goes to: ownOutput_, else output_
  bool outputDead_ = false;      // the reader of stdout went away, or it failed; output is dropped
  std::string outputFailure_;    // see outputFailure()
  bool failurePending_ = false;  // the failure is still to be thrown
  bool ending_ = false;          // a terminating signal came: writes wait a bounded time
  bool stalled_ = false;         // a bounded wait ran out: what does not fit is dropped
  unsigned redraws_ = 0;
  ScreenModel model_;
  int deferredSignal_ = 0;      // to act on at the next step boundary
  bool finished_ = false;       // restore() ran for good
  bool keyboardTaken_ = false;  // the keyboard is (or after a stop will be) in our mode
  bool screenTaken_ = false;    // the program draws the screen
  double nextPoll_ = 0;         // when pump() next reads the keyboard, monotonic seconds
  SignalFlags signals_;
  // Before the mode guard, which may still write (and so look at the keyboard) when it
  // goes.
  AnswerReader reader_;
  TerminalModeGuard mode_;
};

}  // namespace cadence
