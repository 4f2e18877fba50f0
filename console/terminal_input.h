#pragma once
// What the answer reader needs of a terminal, as three small interfaces the terminal adapter
// implements and the tests fake: the bytes that come in, with a wait for them; the echo that
// goes out; and the signals that arrived, as data. The rules of what those bytes and signals
// mean live in the reader (answer_reader.h), above the adapter.

#include <cstddef>
#include <string_view>

#include "platform/deadline.h"

namespace cadence {

/// The input: a keyboard (a terminal) or a piped stdin, read without blocking.
class InputBytes {
 public:
  enum class Wake {
    Input,    ///< bytes, or the end of the input, are there to read
    Timeout,  ///< the deadline passed
    Signal,   ///< a signal ended the wait; what it means is for the caller to look at
    Failed,   ///< the wait itself failed
  };
  struct Read {
    std::size_t count = 0;  ///< bytes read
    bool ended = false;     ///< the input is at its end or went away (nothing read)
  };

  virtual ~InputBytes() = default;
  /// Keys are wanted one by one from now on (an answer, a pause, a wait for a key): a
  /// keyboard still as it was found goes into the program's mode. Until then it gives
  /// nothing (in line mode it holds what is typed until Enter).
  virtual void takeKeyboard() = 0;
  /// Waits until the input can be read or the deadline passes, with the signals let in;
  /// with `watch` false it looks at no input and only lets the time pass.
  virtual Wake waitForInput(const Deadline& deadline, bool watch) = 0;
  /// Reads what has arrived, without waiting: nothing (count 0) when no byte is there yet.
  virtual Read readInput(char* buffer, std::size_t size) = 0;
};

/// Where the answers are shown as they are typed.
class AnswerEcho {
 public:
  virtual ~AnswerEcho() = default;
  /// The line editor's echo: what was typed, rub-outs, the bell and the line end.
  virtual void echo(std::string_view bytes) = 0;
  /// An answer read whole from a piped stdin, shown as if typed, with its line end.
  virtual void echoLine(std::string_view line) = 0;
};

/// The signals that arrived, taken at the step boundaries. Stopping and continuing are
/// the adapter's own business (the terminal put back and set up again); what is handed up
/// here is which terminating signal came.
class SignalSource {
 public:
  virtual ~SignalSource() = default;
  /// A signal, or one kept for later, waits to be acted on.
  virtual bool signalPending() const = 0;
  /// Acts on a stop or a continue that came, then takes the terminating signal that came
  /// (SIGINT, SIGTERM, SIGHUP, SIGQUIT); 0 when none did.
  virtual int takeTerminating() = 0;
  /// Takes a signal kept for the next step boundary (keep(), or a reader of the output that
  /// went away); 0 when none is kept.
  virtual int takeKept() = 0;
  /// Keeps a signal for the next step boundary, in place of any kept before.
  virtual void keep(int signo) = 0;
  /// The program is ending (a terminating signal came, or the terminal went away): the
  /// output must not hold it up from now on.
  virtual void ending() = 0;
  /// The signal that a terminal that went away counts as: a hang-up.
  virtual int hangUpSignal() const = 0;
};

}  // namespace cadence
