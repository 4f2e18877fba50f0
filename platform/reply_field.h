#pragma once
// One reply field as it is read from the module port: leading blanks and tabs skipped,
// ended by CR or a comma (consumed, not stored), line feeds not stored and a CR right
// after a line feed not taken as the end, NUL bytes dropped, trailing blanks removed;
// a field that starts with a double quote yields the text between the quotes.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace cadence {

class ReplyField {
 public:
  /// Longest field kept; a longer run of bytes without an end is cut into fields of this
  /// length, so a noisy line cannot grow memory without bound.
  static constexpr std::size_t kMaxLength = 255;

  ReplyField();

  /// What plainReply() gives for bytes that do not begin with such a reply.
  static constexpr std::size_t kNotPlain = static_cast<std::size_t>(-1);

  /// The usual reply, whole at the start of `bytes`: a plain field of fewer than
  /// kMaxLength bytes that begins with neither a blank nor a quote, does not end in a
  /// blank, holds no comma, line feed, NUL or other byte below 14 and is ended by its CR.
  /// Returns the length of the text (the CR comes right after it), or kNotPlain. For a
  /// fresh field, feeding such bytes gives exactly this text and consumes it with its CR.
  /// Inline: it is the one look at each reply of a sampling window.
  static std::size_t plainReply(const char* bytes, std::size_t size) {
    std::size_t length = kNotPlain;
    if constexpr (std::endian::native == std::endian::little) {
      // The usual read: one reply of 8 to 16 characters and nothing after its CR, looked
      // at as two words that overlap.
      if (size - 9 <= 8 && bytes[size - 1] == '\r') {
        std::uint64_t head;
        std::uint64_t tail;
        std::memcpy(&head, bytes, sizeof head);
        std::memcpy(&tail, bytes + size - 9, sizeof tail);
        if (((flagged(head) | flagged(tail)) & kHighs) != 0)
          return plainReplyAnyLength(bytes, size);
        length = size - 1;
      } else {
        return plainReplyAnyLength(bytes, size);
      }
    } else {
      return plainReplyAnyLength(bytes, size);
    }
    return bytes[0] != ' ' && bytes[0] != '"' && bytes[length - 1] != ' ' ? length : kNotPlain;
  }

  /// Consumes bytes until the field is complete; returns how many were consumed.
  /// Bytes after the end are left for the next field.
  std::size_t feed(const char* bytes, std::size_t size);
  bool complete() const { return state_ == State::Complete; }
  /// The field is complete because it reached kMaxLength without an end: the rest of the
  /// bytes go to the next field. Until the field is taken.
  bool cut() const { return cut_; }
  /// True once the field itself has begun: a byte it keeps, a quote or its end. Leading
  /// blanks, tabs, line feeds and NULs (what a previous reply may leave behind) do not
  /// start it.
  bool started() const { return state_ != State::Leading; }
  /// Nothing of a field has come, not even a line feed before it.
  bool fresh() const { return state_ == State::Leading && !afterLineFeed_; }
  /// The field's text; starts a new field.
  std::string take();
  /// The same into `into`, by swapping buffers: no copy, and both strings keep room for
  /// the longest field.
  void take(std::string& into);
  /// The text gathered so far (for a field cut short by a timeout); starts a new field.
  std::string takePartial();
  void takePartial(std::string& into);

 private:
  static constexpr std::uint64_t kOnes = 0x0101010101010101;
  static constexpr std::uint64_t kHighs = 0x8080808080808080;
  /// With the high bits of the result (kHighs), the bytes of a little-endian word that
  /// are below 14 (CR, LF, NUL, tab, ...) or a comma. The lowest byte flagged is exact, as
  /// borrows run only upwards from a byte that is flagged itself.
  static std::uint64_t flagged(std::uint64_t word) {
    const std::uint64_t comma = word ^ (kOnes * ',');
    return ((word - kOnes * 14) & ~word) | ((comma - kOnes) & ~comma);
  }
  /// plainReply() for bytes of any length, and with anything after the CR.
  static std::size_t plainReplyAnyLength(const char* bytes, std::size_t size);

  enum class State { Leading, Plain, Quoted, AfterQuote, Complete };
  void finish();
  void finishCut();

  State state_ = State::Leading;
  std::string text_;
  bool afterLineFeed_ = false;
  bool cut_ = false;
};

}  // namespace cadence
