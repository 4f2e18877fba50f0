#include "platform/posix/terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <exception>

#include "console/key_events.h"
#include "console/line_editor.h"
#include "platform/errors.h"
#include "platform/posix/nonblocking_write.h"
#include "platform/posix/posix_clock.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/screen_codes.h"
#include "platform/posix/wait.h"

namespace cadence {

namespace {

// pump() runs at every step boundary, thousands of times a second in a busy loop; it reads
// the keyboard at most this often. A key is then acted on within a few milliseconds, far
// sooner than a person notices, and the busy loop pays for at most 250 polls a second.
// The waits poll the keyboard beside the port and need no pump.
constexpr double kPollInterval = 0.004;  // seconds
constexpr std::size_t kTypeAheadKeys = LineEditor::kLongest + 1;
constexpr std::size_t kReadChunk = 256;
// Once the program is ending, a write waits this long for a terminal that takes nothing.
constexpr double kStalledWait = 1.0;  // seconds
// The smallest terminal that shows the screen: one of exactly kTextRows rows has the
// status line one row higher, on its last row.
constexpr int kFewestRows = kTextRows;
// How much of a piped stdin one read takes.
constexpr std::size_t kPlainReadChunk = 4096;
// Where a failure of the console's output lies, for its message.
constexpr const char* kConsoleOutput = "the console output (stdout)";

// The terminal that std::exit and std::terminate put back on their way out.
PosixTerminal* active = nullptr;
std::terminate_handler previousTerminate = nullptr;

void restoreActive() {
  if (active) active->restore();
}

[[noreturn]] void restoreThenTerminate() {
  restoreActive();
  if (previousTerminate) previousTerminate();
  std::abort();
}

void installExitHooks() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  std::atexit(restoreActive);
  previousTerminate = std::set_terminate(restoreThenTerminate);
}

// A terminal whose type allows the screen's control sequences (whatever its size).
bool screenCapable(int output) {
  if (::isatty(output) != 1) return false;
  const char* term = std::getenv("TERM");
  return term != nullptr && *term != '\0' && std::string_view(term) != "dumb";
}

PosixTerminal::Layout layoutFor(int output) {
  PosixTerminal::Layout layout;
  if (!screenCapable(output)) return layout;
  winsize size{};
  if (::ioctl(output, TIOCGWINSZ, &size) == 0) layout.rows = size.ws_row;
  // A size of 0 is a terminal that does not know its size; it gets the screen.
  if ((size.ws_col > 0 && size.ws_col < kScreenColumns) ||
      (size.ws_row > 0 && size.ws_row < kFewestRows)) {
    layout.notice = terminalTooSmall(size.ws_col, size.ws_row);
    return layout;
  }
  layout.screen = true;
  if (size.ws_row == kFewestRows) layout.statusRow = kFewestRows;
  return layout;
}

}  // namespace

PosixTerminal::PosixTerminal(KeyEvents& keys, int input, int output)
    : keys_(keys),
      input_(input),
      output_(output),
      inputIsTerminal_(::isatty(input) == 1),
      outputIsTerminal_(::isatty(output) == 1),
      screenCapable_(screenCapable(output)),
      layout_(layoutFor(output)),
      ownOutput_(reopenNonBlocking(output)),
      out_(ownOutput_ >= 0 ? ownOutput_ : output),
      keyboard_(inputIsTerminal_),
      model_(layout_.statusRow),
      mode_(inputIsTerminal_ ? input : -1,
            screenCapable_
                ? TerminalModeGuard::ScreenOutput([this](std::string_view codes) { send(codes); })
                : nullptr,
            layout_.statusRow, layout_.screen) {
  installExitHooks();
  send(layout_.notice);
  // The terminal is left as it was found until the program needs it (takeKeyboard(),
  // takeScreen()), so a report made before the screen is drawn appears below what the
  // terminal shows and changes nothing of it.
  active = this;
}

PosixTerminal::~PosixTerminal() {
  restore();
  if (active == this) active = nullptr;
  if (ownOutput_ >= 0) ::close(ownOutput_);
}

void PosixTerminal::restore() {
  finished_ = true;
  mode_.restore();
}

void PosixTerminal::takeKeyboard() {
  if (keyboardTaken_ || finished_) return;
  keyboardTaken_ = true;
  mode_.setUp();
}

void PosixTerminal::takeScreen() {
  if (screenTaken_ || finished_) return;
  takeKeyboard();
  screenTaken_ = true;
  mode_.takeScreen();
}

// ---- output ----

void PosixTerminal::send(std::string_view bytes) {
  if (outputDead_) return;
  const unsigned redraws = redraws_;
  Deadline deadline = deadlineIn(ending_ ? kStalledWait : -1.0);
  // From now on the program is ending and its output must not hold it up.
  auto endSoon = [&] {
    if (ending_) return;
    ending_ = true;
    deadline = deadlineIn(kStalledWait);
  };
  for (;;) {
    const int error = writeAvailable(out_, bytes);
    if (error == 0) return;
    if (error != EAGAIN) {
      outputGone(error);
      return;
    }
    if (stalled_) return;  // the terminal took nothing for a while: dropped
    // The keyboard is watched beside the output (outside an answer, whose editor reads it
    // itself): an F10 typed while the output stays stopped (Scroll Lock) ends the run as
    // a signal does.
    pollfd fds[2] = {{out_, POLLOUT, 0}, {keyboardFd(), POLLIN, 0}};
    const std::size_t watched = editing_ || keyboardFd() < 0 ? 1 : 2;
    const int ready = pollUntil(fds, watched, deadline, false);
    if (ready == 0) {
      stalled_ = true;
      return;
    }
    if (ready > 0) {
      if (watched == 2 && fds[1].revents != 0 && keyDuringWrite()) endSoon();
      continue;
    }
    if (errno != EINTR) {
      outputGone(errno);
      return;
    }
    // The signal's flag stays for the next step boundary, which acts on it.
    if (signals_.terminatingPending()) endSoon();
    if (signals_.stopPending()) {
      actOnStops();
      if (redraws_ != redraws) return;  // the redraw showed this text already
    }
  }
}

bool PosixTerminal::keyDuringWrite() {
  char buffer[kReadChunk];
  const std::size_t n = readKeyboard(buffer, sizeof buffer);
  if (n == 0) {
    // The keyboard went away: a hang-up, acted on at the next step boundary.
    if (keyboard_) return false;
    if (deferredSignal_ == 0) deferredSignal_ = SIGHUP;
    return true;
  }
  return takeKeys(buffer, n) && keys_.armed(FunctionKey::F10);
}

void PosixTerminal::outputGone(int error) {
  outputDead_ = true;
  // Nobody reads the output any more: a closed pipe, or a terminal that hung up (its
  // writes fail with EIO). The run ends as on SIGHUP.
  if (error == EPIPE || error == ECONNRESET || (error == EIO && outputIsTerminal_)) {
    if (deferredSignal_ == 0) deferredSignal_ = error == EPIPE ? SIGPIPE : SIGHUP;
    return;
  }
  // Anything else (a full disk under a redirected stdout, an I/O error) is a failure of
  // its own, told by the next console call and named on stderr at the end.
  outputFailure_ = fileErrorMessage(error) + " in " + kConsoleOutput;
  failurePending_ = true;
}

void PosixTerminal::throwOutputFailure() {
  // Once, and never while another exception unwinds (a destructor that prints).
  if (!failurePending_ || std::uncaught_exceptions() > 0) return;
  failurePending_ = false;
  throw PlatformError(outputFailure_.substr(0, outputFailure_.find(" in ")), kConsoleOutput);
}

void PosixTerminal::write(std::string_view text) {
  if (text.empty()) return;
  if (!outputIsTerminal_) {
    send(text);
    throwOutputFailure();
    return;
  }
  const std::string shown = printableOnly(text);
  if (followsScreen()) model_.write(shown);
  send(shown);
  throwOutputFailure();
}

void PosixTerminal::endLine() {
  if (followsScreen()) model_.write("\n");
  send("\n");
  throwOutputFailure();
}

void PosixTerminal::writeEcho(const std::string& echo) {
  if (echo.empty()) return;
  if (!outputIsTerminal_) {
    send(echo);
    return;
  }
  // The editor's own bytes (rub-outs, the bell, the line end) are control bytes; what was
  // typed is printable or a byte above ASCII, shown as '?'.
  std::string shown = echo;
  for (char& c : shown)
    if (static_cast<unsigned char>(c) > 0x7E) c = '?';
  if (followsScreen()) model_.write(shown);
  send(shown);
}

void PosixTerminal::clearText() {
  takeScreen();
  // The model follows the screen in plain output too, so that a terminal that grows to
  // the screen's size can be given it, status line and all.
  if (followsScreen()) model_.clearText();
  if (!layout_.screen) return;
  send(clearTextRows(layout_.statusRow));
  throwOutputFailure();
}

void PosixTerminal::placeCursor(int row, int column) {
  takeScreen();
  const int statusRow = model_.statusRow();
  if (row >= kStatusRow) {
    row = statusRow;
  } else if (row >= statusRow) {
    row = statusRow - 1;
  }
  if (followsScreen()) model_.placeCursor(row, column);
  send(layout_.screen ? cursorTo(row, column) : plainCursorTo(column));
  throwOutputFailure();
}

void PosixTerminal::bell() {
  if (outputIsTerminal_) send("\a");
}

void PosixTerminal::redraw() {
  if (!drawsScreen()) return;
  ++redraws_;
  send(redrawScreen(model_, layout_.rows));
}

namespace {

// The model laid out for another status row: the status line moves with it, and the text
// rows keep their last rows (and the cursor its place among them).
ScreenModel withStatusRow(const ScreenModel& old, int statusRow) {
  ScreenModel model(statusRow);
  const int oldText = old.statusRow() - 1;
  const int newText = statusRow - 1;
  const int shift = oldText > newText ? oldText - newText : 0;
  for (int row = 1; row <= newText && row + shift <= oldText; ++row) {
    model.placeCursor(row, 1);
    model.write(old.row(row + shift));
  }
  model.placeCursor(statusRow, 1);
  model.write(old.row(old.statusRow()));
  const int cursorRow = old.cursorRow() == old.statusRow()
                            ? statusRow
                            : std::clamp(old.cursorRow() - shift, 1, newText);
  model.placeCursor(cursorRow, old.cursorColumn());
  return model;
}

}  // namespace

void PosixTerminal::relayout() {
  // While stopped the shell has the terminal; the size is looked at again when it is ours.
  if (!screenCapable_ || finished_ || !mode_.active()) return;
  const Layout next = layoutFor(output_);
  if (!screenTaken_) {
    // The screen is not drawn yet: it is laid out for the size it has when it is.
    layout_ = next;
    mode_.relayout(next.screen, next.screen ? next.statusRow : model_.statusRow());
    return;
  }
  if (next.screen) {
    // The status line and the text rows that scroll under it, drawn again as they were.
    if (next.statusRow != model_.statusRow()) model_ = withStatusRow(model_, next.statusRow);
    layout_ = next;
    mode_.relayout(true, next.statusRow);
    send(scrollTextRows(next.statusRow));
    redraw();
    return;
  }
  // Too small for the screen: plain output, as a terminal that small gets from the start.
  if (layout_.screen) {
    send(screenRestore(layout_.statusRow));
    send(next.notice);
  }
  layout_ = next;
  mode_.relayout(false, model_.statusRow());
}

// ---- signals ----

void PosixTerminal::raiseInterrupt(int signo) {
  ending_ = true;
  if (keys_.armed(FunctionKey::F10)) {
    keys_.press(FunctionKey::F10);
    return;
  }
  // Never throw while another exception unwinds (a destructor that prints); the signal
  // waits for a step boundary after it instead.
  if (std::uncaught_exceptions() > 0) {
    deferredSignal_ = signo;
    return;
  }
  throw Interrupted{signo};
}

void PosixTerminal::actOnStops() {
  if (signals_.takeStop()) stopForShell();
  if (signals_.takeContinue() && !finished_ && mode_.active()) {
    // Continued after a stop we did not see coming (SIGSTOP): the shell may have
    // changed the keyboard mode meanwhile.
    mode_.restore();
    mode_.setUp();
    redraw();
  }
}

void PosixTerminal::stopForShell() {
  const bool wasActive = mode_.active();
  mode_.restore();
  signals_.stopProcess();
  signals_.takeContinue();
  if (wasActive && !finished_) {
    mode_.setUp();
    redraw();
  }
}

void PosixTerminal::actOnSignals() {
  actOnStops();
  if (signals_.takeResize()) relayout();
  int signo = signals_.takeTerminating();
  if (signo == 0) {
    signo = deferredSignal_;
    deferredSignal_ = 0;
  }
  if (signo != 0) raiseInterrupt(signo);
}

// ---- keyboard ----

std::size_t PosixTerminal::readKeyboard(char* buffer, std::size_t size) {
  if (!keyboard_) return 0;
  const ssize_t n = ::read(input_, buffer, size);
  if (n > 0) return static_cast<std::size_t>(n);
  if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
  // End of file or EIO: the terminal went away (a closed window, a dropped session).
  keyboard_ = false;
  typeAhead_.clear();
  return 0;
}

bool PosixTerminal::takeKeys(const char* bytes, std::size_t count) {
  bool f10 = false;
  for (std::size_t i = 0; i < count; ++i) {
    const Key key = decoder_.feed(static_cast<unsigned char>(bytes[i]));
    switch (key.kind) {
      case Key::Kind::F9: keys_.press(FunctionKey::F9); break;
      case Key::Kind::F10:
        keys_.press(FunctionKey::F10);
        f10 = true;
        break;
      case Key::Kind::Char:
      case Key::Kind::Enter:
      case Key::Kind::Backspace:
      case Key::Kind::EraseLine:
        if (typeAhead_.size() < kTypeAheadKeys) typeAhead_.push_back(key);
        break;
      case Key::Kind::None:
      case Key::Kind::Other: break;
    }
  }
  return f10;
}

void PosixTerminal::keyboardGone() { raiseInterrupt(SIGHUP); }

bool PosixTerminal::pumpNow() {
  nextPoll_ = monotonicSeconds() + kPollInterval;
  // Without a keyboard the poll only lets pending signals in.
  pollfd in{keyboardFd(), POLLIN, 0};
  const int ready = pollUntil(&in, 1, deadlineIn(0), false);
  if (signalWaiting()) actOnSignals();
  if (ready <= 0 || !keyboard_) return false;
  char buffer[kReadChunk];
  const std::size_t n = readKeyboard(buffer, sizeof buffer);
  if (n > 0) {
    takeKeys(buffer, n);
    return true;
  }
  if (!keyboard_) keyboardGone();
  return false;
}

void PosixTerminal::pump() {
  if (signalWaiting()) actOnSignals();
  if (monotonicSeconds() >= nextPoll_) pumpNow();
}

// ---- waits ----

void PosixTerminal::wait(double seconds) {
  const Deadline deadline = deadlineIn(seconds);
  takeKeyboard();  // a key ends the pause, without Enter
  const bool hadKeyboard = keyboard_;
  dropKeysTypedBefore();
  if (hadKeyboard && !keyboard_) {
    keyboardGone();
    return;
  }
  for (;;) {
    if (signalWaiting()) {
      actOnSignals();
      return;
    }
    if (!keyboard_) {
      if (sleepUntil(deadline)) return;
      continue;  // a signal: acted on at the top
    }
    pollfd in{input_, POLLIN, 0};
    const int ready = pollUntil(&in, 1, deadline, false);
    if (ready == 0) return;
    if (ready < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (keyEndsTheWait()) return;
    if (!keyboard_) {
      keyboardGone();
      return;
    }
  }
}

bool PosixTerminal::keyEndsTheWait() {
  char buffer[kReadChunk];
  const std::size_t n = readKeyboard(buffer, sizeof buffer);
  if (n == 0) return false;
  takeKeys(buffer, n);
  // The key that ended the wait is used up by it.
  typeAhead_.clear();
  return true;
}

void PosixTerminal::dropKeysTypedBefore() {
  // Only a key pressed while a wait runs ends it. What the keyboard holds when the wait
  // begins was typed before: its function keys stay latched, the rest is dropped.
  while (keyboard_) {
    pollfd in{input_, POLLIN, 0};
    if (pollUntil(&in, 1, deadlineIn(0), false) <= 0) break;
    char buffer[kReadChunk];
    const std::size_t n = readKeyboard(buffer, sizeof buffer);
    if (n == 0) break;
    takeKeys(buffer, n);
  }
  typeAhead_.clear();
}

void PosixTerminal::waitAnyKey() {
  // Any key, without Enter; the screen stays as it is (a report before the screen was
  // drawn is the program's only output).
  takeKeyboard();
  dropKeysTypedBefore();
  while (keyboard_) {
    actOnStops();
    // A terminating signal is an answer here too: the program is ending anyway.
    if (signals_.takeTerminating() != 0) return;
    pollfd in{input_, POLLIN, 0};
    if (pollUntil(&in, 1, deadlineIn(-1), false) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (keyEndsTheWait()) return;
  }
}

// ---- answers ----

bool PosixTerminal::readLine(std::string& line) {
  return inputIsTerminal_ ? editLine(line) : readPlainLine(line);
}

bool PosixTerminal::editLine(std::string& line) {
  takeKeyboard();
  // The editor reads the keyboard itself; a blocked echo leaves it alone.
  struct Editing {
    bool& flag;
    explicit Editing(bool& f) : flag(f) { flag = true; }
    ~Editing() { flag = false; }
  } editing(editing_);
  LineEditor editor(outputIsTerminal_);
  std::string echo;
  // Applies one key; true when it completed the answer.
  auto apply = [&](const Key& key) {
    switch (editor.feed(key, echo)) {
      case LineEditor::Step::F9: keys_.press(FunctionKey::F9); break;
      case LineEditor::Step::F10: keys_.press(FunctionKey::F10); break;
      case LineEditor::Step::Done: return true;
      case LineEditor::Step::Editing: break;
    }
    return false;
  };
  auto finish = [&] {
    writeEcho(echo);
    line = editor.text();
    return true;
  };

  while (!typeAhead_.empty()) {
    const Key key = typeAhead_.front();
    typeAhead_.pop_front();
    if (apply(key)) return finish();
  }
  writeEcho(echo);
  echo.clear();

  for (;;) {
    if (signalWaiting()) actOnSignals();  // F10 or Interrupted
    if (!keyboard_) {
      if (keys_.armed(FunctionKey::F10)) keys_.press(FunctionKey::F10);
      return false;
    }
    pollfd in{input_, POLLIN, 0};
    if (pollUntil(&in, 1, deadlineIn(-1), false) < 0) {
      if (errno != EINTR) keyboard_ = false;  // EINTR: the signal is acted on at the top
      continue;
    }
    char buffer[kReadChunk];
    const std::size_t n = readKeyboard(buffer, sizeof buffer);
    for (std::size_t i = 0; i < n; ++i) {
      const Key key = decoder_.feed(static_cast<unsigned char>(buffer[i]));
      if (!apply(key)) continue;
      // Keys typed beyond this answer belong to the next one.
      takeKeys(buffer + i + 1, n - i - 1);
      return finish();
    }
    writeEcho(echo);
    echo.clear();
  }
}

bool PosixTerminal::readPlainLine(std::string& line) {
  while (!plainInput_.take(line)) {
    if (plainInputEnded_) {
      if (!plainInput_.takeAtEnd(line)) return false;
      break;
    }
    if (signalWaiting()) actOnSignals();  // F10 or Interrupted
    // Wait in poll, where signals get in; a read blocks with them held back.
    pollfd in{input_, POLLIN, 0};
    if (pollUntil(&in, 1, deadlineIn(-1), false) < 0) {
      if (errno != EINTR) plainInputEnded_ = true;
      continue;
    }
    char buffer[kPlainReadChunk];
    const ssize_t n = ::read(input_, buffer, sizeof buffer);
    if (n > 0) {
      plainInput_.feed(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      plainInputEnded_ = true;
    } else if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
      plainInputEnded_ = true;
    }
  }
  write(line);
  endLine();
  return true;
}

}  // namespace cadence
