#include "console/key_decoder.h"

namespace cadence {

namespace {

constexpr unsigned char kEsc = 0x1B;
constexpr unsigned kF9Code = 20;   // ESC [ 2 0 ~
constexpr unsigned kF10Code = 21;  // ESC [ 2 1 ~
constexpr unsigned kNumberCap = 10000;

bool isIntermediate(unsigned char b) { return b >= 0x20 && b <= 0x2F; }
bool isParameter(unsigned char b) { return b >= 0x30 && b <= 0x3F; }
bool isFinal(unsigned char b) { return b >= 0x40 && b <= 0x7E; }
// Bytes that can never be part of a sequence a key sends: controls, DEL and 8-bit bytes.
bool breaksSequence(unsigned char b) { return b < 0x20 || b >= 0x7F; }

}  // namespace

Key KeyDecoder::feed(unsigned char byte) {
  if (state_ == State::Ground) return ground(byte);
  if (byte == kEsc) return begin(State::Escape);
  if (breaksSequence(byte)) {
    state_ = State::Ground;
    return ground(byte);
  }
  switch (state_) {
    case State::Escape:
      if (byte == '[') {
        number_ = 0;
        inFirst_ = true;
        plainNumber_ = true;
        anyParameter_ = false;
        return begin(State::Csi);
      }
      if (byte == 'O') return begin(State::Ss3);
      if (isIntermediate(byte)) return begin(State::EscapeMiddle);
      return finish(Key::Kind::Other);  // Alt and a key, or a two-byte sequence
    case State::EscapeMiddle: return isIntermediate(byte) ? Key{} : finish(Key::Kind::Other);
    case State::Csi:
    case State::CsiMiddle: return csi(byte);
    case State::LinuxFunction: return finish(Key::Kind::Other);
    case State::Ss3:
      if (isParameter(byte)) return Key{};  // a modifier some terminals put in
      if (byte == 'w') return finish(Key::Kind::F9);
      if (byte == 'x') return finish(Key::Kind::F10);
      return finish(Key::Kind::Other);
    case State::Ground: break;
  }
  return ground(byte);
}

Key KeyDecoder::ground(unsigned char byte) {
  switch (byte) {
    case kEsc: return begin(State::Escape);
    case '\r':
    case '\n': return Key{Key::Kind::Enter, 0};
    case 0x7F:
    case 0x08: return Key{Key::Kind::Backspace, 0};
    case 0x15: return Key{Key::Kind::EraseLine, 0};
    default: break;
  }
  if (byte >= 0x20) return Key{Key::Kind::Char, static_cast<char>(byte)};
  return Key{Key::Kind::Other, 0};
}

Key KeyDecoder::csi(unsigned char byte) {
  // rxvt ends modified function keys with '$', which elsewhere is an intermediate byte;
  // no key sends a sequence that goes on after it, so it ends the sequence here.
  if (byte == '$') return finishCsi(byte);
  if (state_ == State::Csi && isParameter(byte)) {
    anyParameter_ = true;
    if (inFirst_) {
      if (byte >= '0' && byte <= '9') {
        if (number_ < kNumberCap) number_ = number_ * 10 + static_cast<unsigned>(byte - '0');
      } else if (byte == ';' || byte == ':') {
        inFirst_ = false;
      } else {
        plainNumber_ = false;  // private parameters such as '?' or '<'
      }
    }
    return Key{};
  }
  if (isIntermediate(byte)) return begin(State::CsiMiddle);
  if (byte == '[' && state_ == State::Csi && !anyParameter_) return begin(State::LinuxFunction);
  if (isFinal(byte)) return finishCsi(byte);
  // A parameter byte after an intermediate byte: malformed, swallowed to its final byte.
  return Key{};
}

Key KeyDecoder::finishCsi(unsigned char final) {
  const bool functionFinal = final == '~' || final == '^' || final == '@' || final == '$';
  if (functionFinal && plainNumber_ && state_ == State::Csi) {
    if (number_ == kF9Code) return finish(Key::Kind::F9);
    if (number_ == kF10Code) return finish(Key::Kind::F10);
  }
  return finish(Key::Kind::Other);
}

}  // namespace cadence
