/*
 * Makes the text forms that the results files share, mostly through std::to_chars, which ignores
 * the locale and writes no terminating zero; each string is therefore cut at the end pointer it
 * returns. The functions keep no state, and a number that is not finite becomes an empty text
 * rather than an error.
 */
#include "results/results_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace cadence {

std::string fixedText(double value, int decimals) {
  if (!std::isfinite(value)) return {};
  decimals = std::clamp(decimals, 0, 20);
  // At most 309 digits, a point, 20 decimals and a sign: 331 characters.
  char digits[400];  // the largest double in fixed form, 20 decimals and a sign
  const auto [end, error] =
      std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals);
  if (error != std::errc()) return {};
  std::string text(digits, end);
  // A small negative value rounds to "-0.000"; the sign of a zero tells nothing.
  if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return text;
}

// The float type matters: 95.99 held as a float gives "95.99", but widened to a double it would
// need many more digits. Very large or small values may come out with an exponent, as 1e+10.
std::string shortestText(float value) {
  if (!std::isfinite(value)) return {};
  if (value == 0) value = 0;  // no "-0"
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

std::string countText(std::uint64_t value) {
  // The largest 64-bit count has 20 digits, so the conversion cannot run out of room.
  char text[24];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

std::string hexEscape(unsigned char byte) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  return std::string("\\x") + kHex[byte >> 4] + kHex[byte & 0xF];
}

std::string escapeReplyBytes(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    // Doubling the backslash keeps a real CR byte, written \x0D, distinct from a reply that holds
    // those four characters.
    if (c == '\\')
      text += "\\\\";
    else if (byte < 0x20 || byte == 0x7F)
      text += hexEscape(byte);
    else
      text += c;
  }
  return text;
}

// `at` must lie inside the text, as the lead byte is read unchecked.
std::size_t utf8SequenceLength(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  // Narrowed for four leads: E0 80 is overlong, ED A0 starts a surrogate, F0 80 is overlong and F4
  // 90 is past the last code point.
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // Has to come before the reads below, which would otherwise pass the end of a cut-off sequence.
  if (at + length > text.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  return length;
}

std::string lowLatencyWord(const AdapterFacts& adapter) {
  if (!adapter.lowLatency) return {};
  return *adapter.lowLatency ? "on" : "refused";
}

}  // namespace cadence
