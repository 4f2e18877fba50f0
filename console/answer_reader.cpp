#include "console/answer_reader.h"

#include <exception>

#include "console/key_events.h"
#include "platform/errors.h"

namespace cadence {

namespace {

using Wake = InputBytes::Wake;

constexpr std::size_t kTypeAheadKeys = LineEditor::kLongest + 1;
constexpr std::size_t kReadChunk = 256;
// How much of a piped stdin one read takes.
constexpr std::size_t kPlainReadChunk = 4096;
constexpr double kNoLimit = -1;

}  // namespace

AnswerReader::AnswerReader(KeyEvents& keys, InputBytes& input, AnswerEcho& echo,
                           SignalSource& signals, Clock& clock, Setup setup)
    : keys_(keys),
      input_(input),
      echo_(echo),
      signals_(signals),
      clock_(clock),
      columnPerByte_(setup.columnPerByte),
      lines_(!setup.keyboard),
      keyboard_(setup.keyboard) {}

// ---- signals ----

void AnswerReader::interrupt(int signo) {
  signals_.ending();
  if (keys_.armed(FunctionKey::F10)) {
    keys_.press(FunctionKey::F10);
    return;
  }
  // Never throw while another exception unwinds (a destructor that prints); the signal
  // waits for a step boundary after it instead.
  if (std::uncaught_exceptions() > 0) {
    signals_.keep(signo);
    return;
  }
  throw Interrupted{signo};
}

void AnswerReader::actOnSignals() {
  int signo = signals_.takeTerminating();
  if (signo == 0) signo = signals_.takeKept();
  if (signo != 0) interrupt(signo);
}

void AnswerReader::keyboardGone() { interrupt(signals_.hangUpSignal()); }

// ---- keyboard ----

std::size_t AnswerReader::readKeyboard(char* buffer, std::size_t size) {
  if (!keyboard_) return 0;
  const InputBytes::Read got = input_.readInput(buffer, size);
  if (got.count > 0) return got.count;
  if (got.ended) {
    // The terminal went away (a closed window, a dropped session).
    keyboard_ = false;
    typeAhead_.clear();
  }
  return 0;
}

bool AnswerReader::takeKeys(const char* bytes, std::size_t count) {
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

bool AnswerReader::takeArrivedKeys() {
  char buffer[kReadChunk];
  const std::size_t n = readKeyboard(buffer, sizeof buffer);
  return n > 0 && takeKeys(buffer, n) && keys_.armed(FunctionKey::F10);
}

bool AnswerReader::takeWaiting(bool keysTaken) {
  // Without a keyboard the look only lets pending signals in.
  const bool watch = keyboard_ && keysTaken;
  const Wake wake = input_.waitForInput(Deadline(clock_, 0), watch);
  if (signals_.signalPending()) actOnSignals();
  if (wake != Wake::Input || !watch) return false;
  char buffer[kReadChunk];
  const std::size_t n = readKeyboard(buffer, sizeof buffer);
  if (n > 0) {
    takeKeys(buffer, n);
    return true;
  }
  if (!keyboard_) keyboardGone();
  return false;
}

// ---- waits ----

void AnswerReader::wait(double seconds) {
  const Deadline deadline(clock_, seconds);
  input_.takeKeyboard();  // a key ends the pause, without Enter
  const bool hadKeyboard = keyboard_;
  dropKeysTypedBefore();
  if (hadKeyboard && !keyboard_) {
    keyboardGone();
    return;
  }
  for (;;) {
    if (signals_.signalPending()) {
      actOnSignals();
      return;
    }
    // Without a keyboard the pause only lets the time pass: a piped stdin holds answers.
    const Wake wake = input_.waitForInput(deadline, keyboard_);
    if (wake == Wake::Signal) continue;  // acted on at the top
    if (wake != Wake::Input) return;
    if (keyEndsTheWait()) return;
    if (!keyboard_) {
      keyboardGone();
      return;
    }
  }
}

bool AnswerReader::keyEndsTheWait() {
  char buffer[kReadChunk];
  const std::size_t n = readKeyboard(buffer, sizeof buffer);
  if (n == 0) return false;
  takeKeys(buffer, n);
  // The key that ended the wait is used up by it.
  typeAhead_.clear();
  return true;
}

void AnswerReader::dropKeysTypedBefore() {
  // Only a key pressed while a wait runs ends it. What the keyboard holds when the wait
  // begins was typed before: its function keys stay latched, the rest is dropped.
  while (keyboard_) {
    if (input_.waitForInput(Deadline(clock_, 0), true) != Wake::Input) break;
    char buffer[kReadChunk];
    const std::size_t n = readKeyboard(buffer, sizeof buffer);
    if (n == 0) break;
    takeKeys(buffer, n);
  }
  typeAhead_.clear();
}

void AnswerReader::waitAnyKey() {
  // Any key, without Enter.
  input_.takeKeyboard();
  dropKeysTypedBefore();
  while (keyboard_) {
    // A terminating signal is an answer here too: the program is ending anyway.
    if (signals_.takeTerminating() != 0) return;
    const Wake wake = input_.waitForInput(Deadline(clock_, kNoLimit), true);
    if (wake == Wake::Failed) return;
    if (wake != Wake::Input) continue;
    if (keyEndsTheWait()) return;
  }
}

// ---- answers ----

bool AnswerReader::readLine(std::string& line) {
  return lines_ ? readPlainLine(line) : editLine(line);
}

bool AnswerReader::editLine(std::string& line) {
  input_.takeKeyboard();
  // The editor reads the keyboard itself; a write blocked meanwhile leaves it alone.
  struct Editing {
    bool& flag;
    explicit Editing(bool& f) : flag(f) { flag = true; }
    ~Editing() { flag = false; }
    Editing(const Editing&) = delete;
    Editing& operator=(const Editing&) = delete;
  } editing(editing_);
  LineEditor editor(columnPerByte_);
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
  auto show = [&] {
    if (!echo.empty()) echo_.echo(echo);
    echo.clear();
  };
  auto finish = [&] {
    show();
    line = editor.text();
    return true;
  };

  while (!typeAhead_.empty()) {
    const Key key = typeAhead_.front();
    typeAhead_.pop_front();
    if (apply(key)) return finish();
  }
  show();

  for (;;) {
    if (signals_.signalPending()) actOnSignals();  // F10 or Interrupted
    if (!keyboard_) {
      // A terminal that went away is a hang-up: before F10 is armed it ends the program
      // as SIGHUP does; once armed the answer ends as the input does, with an F10 press.
      if (keys_.armed(FunctionKey::F10))
        keys_.press(FunctionKey::F10);
      else
        keyboardGone();
      return false;
    }
    const Wake wake = input_.waitForInput(Deadline(clock_, kNoLimit), true);
    if (wake == Wake::Failed) keyboard_ = false;
    if (wake != Wake::Input) continue;  // a signal is acted on at the top
    char buffer[kReadChunk];
    const std::size_t n = readKeyboard(buffer, sizeof buffer);
    for (std::size_t i = 0; i < n; ++i) {
      const Key key = decoder_.feed(static_cast<unsigned char>(buffer[i]));
      if (!apply(key)) continue;
      // Keys typed beyond this answer belong to the next one.
      takeKeys(buffer + i + 1, n - i - 1);
      return finish();
    }
    show();
  }
}

bool AnswerReader::readPlainLine(std::string& line) {
  while (!plainInput_.take(line)) {
    if (plainInputEnded_) {
      if (!plainInput_.takeAtEnd(line)) return false;
      break;
    }
    if (signals_.signalPending()) actOnSignals();  // F10 or Interrupted
    const Wake wake = input_.waitForInput(Deadline(clock_, kNoLimit), true);
    if (wake == Wake::Failed) plainInputEnded_ = true;
    if (wake != Wake::Input) continue;
    char buffer[kPlainReadChunk];
    const InputBytes::Read got = input_.readInput(buffer, sizeof buffer);
    if (got.count > 0) {
      plainInput_.feed(buffer, got.count);
    } else if (got.ended) {
      plainInputEnded_ = true;
    }
  }
  echo_.echoLine(line);
  return true;
}

}  // namespace cadence
