#pragma once
// One reply field as it is read from the module port: leading blanks and tabs skipped,
// ended by CR or a comma (consumed, not stored), line feeds not stored and a CR right
// after a line feed not taken as the end, NUL bytes dropped, trailing blanks removed;
// a field that starts with a double quote yields the text between the quotes.
//
// The port marks receive errors in the bytes themselves (the line discipline's parity
// marking): a break arrives as 0xFF 0x00 0x00, a byte with a framing or parity error X as
// 0xFF 0x00 X, and a received 0xFF as 0xFF 0xFF. The field takes the doubled byte as one
// 0xFF and stops at a marked error (lineError()). Every such sequence begins with 0xFF,
// so the usual reply's one look leaves any read that holds one to feed().

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace cadence {

class ReplyField {
 public:
  /// Longest field kept; a longer run of bytes without an end is cut into fields of this
  /// length, so a noisy line cannot grow memory without bound.
  static constexpr std::size_t kMaxLength = 255;

  ReplyField();

  /// What usualReply() gives for bytes that are not the usual reply.
  static constexpr std::size_t kNotUsual = static_cast<std::size_t>(-1);

  /// The sizes of read that usualReply() looks at: 2 to 16 bytes, which covers every
  /// reply of the catalogue's commands with its CR, from ">" (2 bytes) and "!00" (4) to
  /// a checksummed "!00+0025.0" (13).
  static constexpr std::size_t kUsualReadMin = 2;
  static constexpr std::size_t kUsualReadMax = 16;

  /// The usual reply: a read of kUsualReadMin to kUsualReadMax bytes that is one plain
  /// field and its CR, with nothing after it. The field's text begins with neither a blank
  /// nor a quote, does not end in a blank, and holds no comma, no 0xFF (the receive-error
  /// marker) and no byte below 14 (CR, LF, NUL, tab, ...). Returns the length of the text (the
  /// read's size less its CR), or kNotUsual. For a fresh field, feeding the same bytes gives
  /// exactly this text and consumes them all; anything else is left to feed().
  ///
  /// `bytes` must have kUsualReadMax bytes readable whatever `size` is: the look takes all
  /// 16 at once and ignores what lies past the read, so every length costs the same few
  /// instructions, with no loop. It is the one look at each reply of a sampling window.
  static std::size_t usualReply(const char* bytes, std::size_t size) {
    // The size range as one unsigned comparison: a size below the least wraps round to a
    // huge number and fails the same test as one above the most.
    if (size - kUsualReadMin > kUsualReadMax - kUsualReadMin) return kNotUsual;
    const std::size_t length = size - 1;
    // The read's last byte is its CR, which is such a byte: the text before it holds none
    // when it is the first.
    if (firstEndByte(bytes) != length || bytes[length] != '\r') return kNotUsual;
    if (bytes[0] == ' ' || bytes[0] == '"' || bytes[length - 1] == ' ') return kNotUsual;
    return length;
  }

  /// The position of the first of 16 bytes that is below 14, 0xFF or a comma; 16 when none
  /// is. A byte-wise vector compare (SSE2) where the machine has one.
  static std::size_t firstEndByte(const char* bytes) {
#if defined(__SSE2__)
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    // Adding 1 (wrapping) takes 0xFF to 0 and 0 to 13 to 1 to 14; a saturating subtraction
    // of 14 then leaves 0 exactly in the bytes below 14 and in 0xFF: one instruction more
    // than the test for below 14 alone.
    const __m128i below14 = _mm_cmpeq_epi8(
        _mm_subs_epu8(_mm_add_epi8(v, _mm_set1_epi8(1)), _mm_set1_epi8(14)), _mm_setzero_si128());
    const __m128i comma = _mm_cmpeq_epi8(v, _mm_set1_epi8(','));
    const auto ends = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(below14, comma)));
    return static_cast<std::size_t>(std::countr_zero(ends | 0x10000u));
#else
    return firstEndByteInWords(bytes);
#endif
  }

  /// firstEndByte() on any machine, as two 64-bit words ("SIMD within a register").
  static std::size_t firstEndByteInWords(const char* bytes) {
    const std::uint64_t low = endFlags(littleEndianWord(bytes));
    const std::uint64_t high = endFlags(littleEndianWord(bytes + 8));
    return low != 0 ? static_cast<std::size_t>(std::countr_zero(low)) / 8
                    : 8 + static_cast<std::size_t>(std::countr_zero(high)) / 8;
  }

  /// Consumes bytes until the field is complete or a receive error is marked; returns how
  /// many were consumed. Bytes after the end are left for the next field.
  std::size_t feed(const char* bytes, std::size_t size);
  /// A receive error the port marked in the bytes fed (see above); the field takes no
  /// more bytes once one is seen, until reset().
  enum class LineError { None, Break, FrameOrParity };
  LineError lineError() const { return lineError_; }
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
  /// The field's text into `into`, by swapping buffers: no copy, and both strings keep
  /// room for the longest field. Starts a new field.
  void take(std::string& into);
  /// The text gathered so far into `into` (for a field cut short by a timeout); starts a
  /// new field.
  void takePartial(std::string& into);
  /// Forgets what was gathered and starts a new field.
  void reset();

 private:
  static constexpr std::uint64_t kOnes = 0x0101010101010101;
  static constexpr std::uint64_t kHighs = 0x8080808080808080;
  /// Eight bytes as a word whose lowest byte is the first of them, whatever the machine's
  /// byte order.
  static std::uint64_t littleEndianWord(const char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;
  }
  /// The bytes of a word that are below 14, a comma or 0xFF, as the high bit of each (the
  /// "SIMD within a register" test for a byte less than n, and for a zero byte after an
  /// exclusive or with the comma, resp. after inverting). A byte's subtraction can borrow
  /// from the byte above it, which may then be flagged falsely; but the borrow starts only
  /// at a byte that is flagged itself, so the lowest flagged byte is always right, and that
  /// is the only one firstEndByteInWords() reads.
  static std::uint64_t endFlags(std::uint64_t word) {
    const std::uint64_t comma = word ^ (kOnes * ',');
    const std::uint64_t inverted = ~word;
    return (((word - kOnes * 14) & ~word) | ((comma - kOnes) & ~comma) |
            ((inverted - kOnes) & word)) &
           kHighs;
  }

  enum class State { Leading, Plain, Quoted, AfterQuote, Complete };
  /// Where a receive-error marker stands: after its 0xFF, after 0xFF 0x00.
  enum class Marker { None, AfterFF, AfterFF00 };
  void finish();
  void finishCut();
  /// One data byte that stands for itself whatever it is (a doubled 0xFF).
  void takeLiteral(char c);

  State state_ = State::Leading;
  std::string text_;
  bool afterLineFeed_ = false;
  bool cut_ = false;
  Marker marker_ = Marker::None;
  LineError lineError_ = LineError::None;
};

}  // namespace cadence
