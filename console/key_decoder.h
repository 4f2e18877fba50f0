#pragma once
// Turns the bytes a terminal sends for its keys into key events, one byte at a time, so
// input that arrives in pieces decodes the same as input that arrives at once.
//
// F9 and F10 come as ESC [ 2 0 ~ and ESC [ 2 1 ~ (with a modifier: ESC [ 2 1 ; 5 ~), or
// as ESC O w and ESC O x on vt100-style terminals. Every other escape sequence is
// swallowed whole and reported once as Other. There is no timeout after a lone ESC: a
// byte that cannot continue a sequence abandons it and is decoded on its own, and a new
// ESC starts a new sequence.

namespace cadence {

struct Key {
  enum class Kind {
    None,  ///< the byte is part of an escape sequence that is not complete yet
    F9,
    F10,
    Enter,      ///< CR or LF
    Backspace,  ///< DEL or BS
    EraseLine,  ///< Ctrl-U
    Char,       ///< a character of an answer: 0x20 to 0x7E, or any byte from 0x80 on
    Other,      ///< any other key
  };
  Kind kind = Kind::None;
  char ch = 0;  ///< the byte of a Char

  friend bool operator==(const Key&, const Key&) = default;
};

class KeyDecoder {
 public:
  /// Takes the next byte from the terminal; returns the key it completes.
  Key feed(unsigned char byte);
  /// True while an escape sequence is under way.
  bool pending() const { return state_ != State::Ground; }

 private:
  enum class State {
    Ground,
    Escape,         // after ESC
    EscapeMiddle,   // ESC and intermediate bytes, waiting for the final byte
    Csi,            // ESC [ and parameters
    CsiMiddle,      // ESC [ ... and intermediate bytes
    LinuxFunction,  // ESC [ [ (the Linux console's F1 to F5), one byte to follow
    Ss3,            // ESC O
  };

  Key ground(unsigned char byte);
  Key csi(unsigned char byte);
  Key finishCsi(unsigned char final);
  Key finish(Key::Kind kind) {
    state_ = State::Ground;
    return Key{kind, 0};
  }
  Key begin(State state) {
    state_ = state;
    return Key{};
  }

  State state_ = State::Ground;
  unsigned number_ = 0;        // the first parameter of a CSI sequence
  bool inFirst_ = true;        // still reading the first parameter
  bool plainNumber_ = true;    // the first parameter is digits only
  bool anyParameter_ = false;  // a parameter byte came after ESC [
};

}  // namespace cadence
