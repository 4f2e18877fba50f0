#include "platform/posix/terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <exception>

#include "platform/errors.h"
#include "platform/posix/nonblocking_write.h"
#include "platform/posix/posix_clock.h"
#include "platform/posix/screen_codes.h"
#include "platform/posix/wait.h"

namespace cadence {

namespace {

// pump() runs at every step boundary, thousands of times a second in a busy loop; it reads
// the keyboard at most this often. A key is then acted on within a few milliseconds, far
// sooner than a person notices, and the busy loop pays for at most 250 polls a second.
// The waits poll the keyboard beside the port and need no pump.
constexpr double kPollInterval = 0.004;  // seconds
// Once the program is ending, a write waits this long for a terminal that takes nothing.
constexpr double kStalledWait = 1.0;  // seconds
// The smallest terminal that shows the screen: one of exactly kTextRows rows has the
// status line one row higher, on its last row.
constexpr int kFewestRows = kTextRows;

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

PosixTerminal::Layout layoutFor(int output) {
  PosixTerminal::Layout layout;
  if (::isatty(output) != 1) return layout;
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0' || std::string_view(term) == "dumb") return layout;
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
    : input_(input),
      output_(output),
      inputIsTerminal_(::isatty(input) == 1),
      outputIsTerminal_(::isatty(output) == 1),
      layout_(layoutFor(output)),
      ownOutput_(reopenNonBlocking(output)),
      out_(ownOutput_ >= 0 ? ownOutput_ : output),
      model_(layout_.statusRow),
      mode_(inputIsTerminal_ ? input : -1,
            layout_.screen
                ? TerminalModeGuard::ScreenOutput([this](std::string_view codes) { send(codes); })
                : nullptr,
            layout_.statusRow),
      reader_(keys, *this, *this, *this, monotonicClock(),
              AnswerReader::Setup{inputIsTerminal_, outputIsTerminal_}) {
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
  for (;;) {
    const int error = writeAvailable(out_, bytes);
    if (error == 0) return;
    if (error != EAGAIN) {
      outputGone(error);
      return;
    }
    if (stalled_) return;  // the terminal took nothing for a while: dropped
    pollfd out{out_, POLLOUT, 0};
    const int ready = pollUntil(&out, 1, deadline, false);
    if (ready == 0) {
      stalled_ = true;
      return;
    }
    if (ready > 0) continue;
    if (errno != EINTR) {
      outputGone(errno);
      return;
    }
    // The signal's flag stays for the next step boundary, which acts on it; from now on
    // the program is ending and its output must not hold it up.
    if (signals_.terminatingPending() && !ending_) {
      ending_ = true;
      deadline = deadlineIn(kStalledWait);
    }
    if (signals_.stopPending()) {
      actOnStops();
      if (redraws_ != redraws) return;  // the redraw showed this text already
    }
  }
}

void PosixTerminal::outputGone(int error) {
  // Nobody reads the output any more: a closed pipe, or a terminal that hung up.
  outputDead_ = true;
  if (deferredSignal_ == 0) deferredSignal_ = error == EPIPE ? SIGPIPE : SIGHUP;
}

void PosixTerminal::write(std::string_view text) {
  if (text.empty()) return;
  if (!outputIsTerminal_) {
    send(text);
    return;
  }
  const std::string shown = printableOnly(text);
  if (drawsScreen()) model_.write(shown);
  send(shown);
}

void PosixTerminal::endLine() {
  if (drawsScreen()) model_.write("\n");
  send("\n");
}

void PosixTerminal::echo(std::string_view bytes) {
  if (bytes.empty()) return;
  if (!outputIsTerminal_) {
    send(bytes);
    return;
  }
  // The editor's own bytes (rub-outs, the bell, the line end) are control bytes; what was
  // typed is printable or a byte above ASCII, shown as '?'.
  std::string shown(bytes);
  for (char& c : shown)
    if (static_cast<unsigned char>(c) > 0x7E) c = '?';
  if (drawsScreen()) model_.write(shown);
  send(shown);
}

void PosixTerminal::echoLine(std::string_view line) {
  write(line);
  endLine();
}

void PosixTerminal::clearText() {
  takeScreen();
  if (!layout_.screen) return;
  model_.clearText();
  send(clearTextRows(layout_.statusRow));
}

void PosixTerminal::placeCursor(int row, int column) {
  takeScreen();
  if (!layout_.screen) {
    send(plainCursorTo(column));
    return;
  }
  const int statusRow = layout_.statusRow;
  if (row >= kStatusRow) {
    row = statusRow;
  } else if (row >= statusRow) {
    row = statusRow - 1;
  }
  model_.placeCursor(row, column);
  send(cursorTo(row, column));
}

void PosixTerminal::bell() {
  if (outputIsTerminal_) send("\a");
}

void PosixTerminal::redraw() {
  if (!drawsScreen()) return;
  ++redraws_;
  send(redrawScreen(model_, layout_.rows));
}

// ---- signals ----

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

int PosixTerminal::takeTerminating() {
  actOnStops();
  return signals_.takeTerminating();
}

int PosixTerminal::takeKept() {
  const int signo = deferredSignal_;
  deferredSignal_ = 0;
  return signo;
}

int PosixTerminal::hangUpSignal() const { return SIGHUP; }

// ---- keyboard ----

InputBytes::Wake PosixTerminal::waitForInput(const Deadline& deadline, bool watch) {
  // Not watched, the input is left out of the poll, which then only waits.
  pollfd in{watch ? input_ : -1, POLLIN, 0};
  const int ready = pollUntil(&in, 1, deadline, false);
  if (ready > 0) return Wake::Input;
  if (ready == 0) return Wake::Timeout;
  return errno == EINTR ? Wake::Signal : Wake::Failed;
}

InputBytes::Read PosixTerminal::readInput(char* buffer, std::size_t size) {
  const ssize_t n = ::read(input_, buffer, size);
  if (n > 0) return {static_cast<std::size_t>(n), false};
  if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return {};
  // End of file or EIO: the end of a piped stdin, or a terminal that went away.
  return {0, true};
}

bool PosixTerminal::pumpNow() {
  nextPoll_ = monotonicSeconds() + kPollInterval;
  // A keyboard still as it was found holds what is typed until Enter: it is read once taken.
  return reader_.takeWaiting(keyboardTaken_);
}

void PosixTerminal::pump() {
  if (signalWaiting()) reader_.actOnSignals();
  if (monotonicSeconds() >= nextPoll_) pumpNow();
}

// ---- waits and answers ----

void PosixTerminal::wait(double seconds) { reader_.wait(seconds); }

void PosixTerminal::waitAnyKey() { reader_.waitAnyKey(); }

bool PosixTerminal::readLine(std::string& line) { return reader_.readLine(line); }

}  // namespace cadence
