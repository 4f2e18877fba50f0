#pragma once
// The rules of the console's input, over the bytes and signals a terminal hands up
// (terminal_input.h), so that they run the same on the fakes of the tests.
//
// When stdin is a terminal, its bytes are decoded into keys as they arrive: F9 and F10
// are latched in the key events at once, and answers are typed into the line editor.
// Other keys that arrive outside an answer are kept (up to one answer's worth) as
// type-ahead for the next answer, unless a pause or the wait for a key drops them. A
// pause and the wait for a key end early only on a key pressed while they run; what was
// typed before they began has its function keys latched and the rest dropped. When
// stdin is not a terminal, answers are read line by line and echoed, so a script can
// drive the dialog and a log shows the answers; there are no key events then.
//
// A terminating signal acts as an F10 press once F10 is armed and throws Interrupted
// before that; while an exception unwinds it is kept for the next step boundary instead.
// A terminal that went away counts as a hang-up; once F10 is armed, an answer awaited then
// ends as the input does, with an F10 press.

#include <cstddef>
#include <deque>
#include <string>

#include "console/key_decoder.h"
#include "console/line_editor.h"
#include "console/line_splitter.h"
#include "console/terminal_input.h"
#include "platform/clock.h"

namespace cadence {

class KeyEvents;

class AnswerReader {
 public:
  /// How the terminal was found at the start.
  struct Setup {
    bool keyboard = false;       ///< stdin is a terminal: keys arrive byte by byte
    bool columnPerByte = false;  ///< the echo shows every byte apart (LineEditor)
  };

  /// `clock` runs the deadlines of the waits; the interfaces are the terminal's.
  AnswerReader(KeyEvents& keys, InputBytes& input, AnswerEcho& echo, SignalSource& signals,
               Clock& clock, Setup setup);

  /// True while stdin is a terminal that is still there.
  bool keyboard() const { return keyboard_; }
  /// True while an answer is being typed: the line editor reads the keyboard itself, so
  /// nothing else may read it meanwhile.
  bool editing() const { return editing_; }

  /// Reads one answer: the line editor on a keyboard, the next line of a piped stdin
  /// otherwise. False at the end of the input. Acts on signals while it waits.
  bool readLine(std::string& line);
  /// A pause: ends after `seconds` or at a key pressed meanwhile, which it uses up. Any
  /// signal ends it too, once acted on.
  void wait(double seconds);
  /// Waits for a key pressed after the wait began; a terminating signal ends it too.
  /// Returns at once without a keyboard.
  void waitAnyKey();

  /// Takes the keys that have arrived, without waiting, and acts on signals. True when a
  /// byte arrived. Throws Interrupted as actOnSignals() does. With `keysTaken` false
  /// (a keyboard the terminal still holds in line mode) only the signals are looked at.
  bool takeWaiting(bool keysTaken = true);
  /// The step boundary's look at the signals: a terminating one (or one kept) becomes an
  /// F10 press or Interrupted (see above).
  void actOnSignals();
  /// Decodes keyboard bytes: F9 and F10 are pressed, the keys of an answer kept as
  /// type-ahead. True when F10 was among them.
  bool takeKeys(const char* bytes, std::size_t count);
  /// Reads the keys that have arrived, without waiting and without acting on signals (a
  /// console write that waits for room while the output is stopped), and takes them as
  /// takeKeys() does. True when an armed F10 came: the program is to end. A keyboard
  /// found gone leaves keyboard() false; what that means is for the caller.
  bool takeArrivedKeys();

 private:
  /// A terminating signal came: F10 when it is armed, Interrupted otherwise.
  void interrupt(int signo);
  void keyboardGone();
  std::size_t readKeyboard(char* buffer, std::size_t size);
  /// Reads the key that ended a pause or a key wait; false when nothing was read.
  bool keyEndsTheWait();
  /// Reads what was typed before a wait began, so that it cannot end the wait.
  void dropKeysTypedBefore();
  bool editLine(std::string& line);
  bool readPlainLine(std::string& line);

  KeyEvents& keys_;
  InputBytes& input_;
  AnswerEcho& echo_;
  SignalSource& signals_;
  Clock& clock_;
  const bool columnPerByte_;
  const bool lines_;      // stdin is not a terminal: answers come as lines
  bool keyboard_;         // stdin is a terminal that is still there
  bool editing_ = false;  // an answer is being typed (editLine())
  KeyDecoder decoder_;
  std::deque<Key> typeAhead_;
  LineSplitter plainInput_{LineEditor::kLongest};  // a piped stdin cut into answer lines
  bool plainInputEnded_ = false;
};

}  // namespace cadence
