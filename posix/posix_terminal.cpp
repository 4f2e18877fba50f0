#include "posix/posix_terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <exception>

#include "console/screen_codes.h"
#include "console/screen_layout.h"
#include "platform/errors.h"
#include "posix/posix_clock.h"
#include "posix/posix_files.h"
#include "posix/posix_nonblocking_write.h"
#include "posix/posix_wait.h"

namespace cadence {

namespace {

// pump() runs at every step boundary, thousands of times a second in a busy loop; it reads
// the keyboard at most this often. A key is then acted on within a few milliseconds, far
// sooner than a person notices, and the busy loop pays for at most 250 polls a second.
// The waits poll the keyboard beside the port and need no pump.
constexpr double kPollInterval = 0.004;  // seconds
// Once the program is ending, a write waits this long for a terminal that takes nothing.
constexpr double kStalledWait = 1.0;  // seconds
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

// How stdout is driven: plain output unless it is a terminal that takes the screen's
// sequences, and then as its size allows.
ScreenLayout layoutFor(int output) {
  if (!screenCapable(output)) return {};
  winsize size{};
  if (::ioctl(output, TIOCGWINSZ, &size) != 0) size = winsize{};
  return screenLayoutFor(size.ws_col, size.ws_row);
}

}  // namespace

PosixTerminal::PosixTerminal(KeyEvents& keys, int input, int output)
    : input_(input),
      output_(output),
      inputIsTerminal_(::isatty(input) == 1),
      outputIsTerminal_(::isatty(output) == 1),
      screenCapable_(screenCapable(output)),
      layout_(layoutFor(output)),
      ownOutput_(reopenNonBlocking(output)),
      out_(ownOutput_ >= 0 ? ownOutput_ : output),
      model_(layout_.statusRow),
      reader_(keys, *this, *this, *this, monotonicClock(),
              AnswerReader::Setup{inputIsTerminal_, outputIsTerminal_}),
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
    const std::size_t watched = reader_.editing() || keyboardFd() < 0 ? 1 : 2;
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
  // The reader decodes the keys (F9 and F10 latched, the rest kept as type-ahead).
  if (reader_.takeArrivedKeys()) return true;
  if (reader_.keyboard()) return false;
  // The keyboard went away: a hang-up, acted on at the next step boundary.
  if (deferredSignal_ == 0) deferredSignal_ = SIGHUP;
  return true;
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
  throw FatalError(outputFailure_.substr(0, outputFailure_.find(" in ")), kConsoleOutput);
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
  if (followsScreen()) model_.write(shown);
  send(shown);
}

void PosixTerminal::echoLine(std::string_view line) {
  write(line);
  endLine();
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

void PosixTerminal::relayout() {
  // While stopped the shell has the terminal; the size is looked at again when it is ours.
  if (!screenCapable_ || finished_ || !mode_.active()) return;
  const ScreenLayout next = layoutFor(output_);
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
  // A change of the terminal's size is acted on with the signals, at a step boundary.
  if (signals_.takeResize()) relayout();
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
