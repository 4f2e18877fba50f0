#pragma once
// The properties the fuzz targets check on every input, shared with the regression test
// that replays the saved inputs. Each check takes the raw input bytes and returns a
// description of the first property that does not hold, or an empty text when all hold.
// A crash, a hang or undefined behaviour in the code under test is left to the sanitizers.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "channels/reply_field.h"
#include "console/key_decoder.h"
#include "console/line_editor.h"
#include "console/line_splitter.h"
#include "formats/number_format.h"
#include "run/answer.h"
#include "run/configuration_format.h"

namespace cadence::fuzz {

using Finding = std::string;

namespace detail {

inline std::uint32_t bitsOf(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// The same value bit for bit, except that a zero may come back with either sign.
inline bool sameNumber(float got, float want) {
  return bitsOf(got) == bitsOf(want) || (got == 0 && want == 0);
}

inline float floatAt(const std::string& bytes, std::size_t at) {
  float value;
  std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}

// Bytes made visible for a report: printable ASCII as is, the rest as \xNN.
inline std::string shown(const std::string& bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && c != '\\') {
      out += c;
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned>(byte));
      out += escape;
    }
  }
  return "\"" + out + "\"";
}

inline std::string shown(float value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.9g (bits %08X)", static_cast<double>(value),
                static_cast<unsigned>(bitsOf(value)));
  return text;
}

// ---- configuration line ----------------------------------------------------------------

// What reading the written line gives back for one text field, as far as it can be told
// from the field alone. The writer puts the text between quotes without escaping, so:
// - a 0x1A in the text ends the file there, and the reader then runs out of fields;
// - a quote ends the field early, and the rest up to the next comma or line end is
//   dropped; when that rest holds a comma or a line end, the fields after it shift and
//   nothing can be said about them.
struct TextOutcome {
  enum Kind { Same, Prefix, EndsFile, Unknown } kind = Same;
  std::string expected;
};

inline TextOutcome textOutcome(const std::string& written) {
  const std::size_t endOfFile = written.find('\x1A');
  const std::string visible = written.substr(0, endOfFile);
  TextOutcome out;
  out.expected = visible;
  const std::size_t quote = visible.find('"');
  if (quote != std::string::npos) {
    if (visible.find_first_of(",\r\n", quote) != std::string::npos)
      return {TextOutcome::Unknown, ""};
    out.kind = TextOutcome::Prefix;
    out.expected = visible.substr(0, quote);
  }
  if (endOfFile != std::string::npos) out.kind = TextOutcome::EndsFile;
  return out;
}

// What reading back the written number gives: the value its written text reads as (the
// text's own rounding is checkCompactNumber's business), 0 for NaN, and for an infinity the
// large finite value the writer puts in its place.
inline float numberOutcome(float value) {
  if (std::isnan(value)) return 0.0f;
  if (std::isinf(value)) return value < 0 ? -1.701412E+38f : 1.701412E+38f;
  const std::string text = compactNumber(value);
  float back = 0;
  readNumber(text, 0, back);
  return back;
}

// Writes the fields, reads the line back (with and without its CR LF) and compares with
// what the written form can carry. Fields that came from a read must always be carried
// in a predictable way: a read never yields a 0x1A, nor a quote followed by a delimiter.
inline Finding checkConfigurationRoundTrip(const RunSettings& fields, bool fromRead) {
  const std::string line = formatConfiguration(fields);
  const std::string what = std::string(fromRead ? "fields read" : "fields made") + " {" +
                           shown(fields.moduleType) + ", " + shown(fields.portName) + ", " +
                           shown(fields.dataDrive) + ", " + shown(fields.dataFileMode) + ", " +
                           shown(fields.windowSeconds) + ", " + shown(fields.baudSteps) +
                           "} written as " + shown(line);

  const std::string* texts[] = {&fields.moduleType, &fields.portName, &fields.dataDrive,
                                &fields.dataFileMode};
  std::string expected[4];
  bool endsFile = false;
  for (int i = 0; i < 4; ++i) {
    // Port and drive keep only their first character.
    const std::string written = (i == 1 || i == 2) ? texts[i]->substr(0, 1) : *texts[i];
    const TextOutcome outcome = textOutcome(written);
    if (outcome.kind == TextOutcome::Unknown) {
      if (fromRead) return what + ": a field read holds a quote followed by a comma or line end";
      // Fields shift: reading must merely survive.
      RunSettings back;
      parseConfiguration(line + "\r\n", back);
      return "";
    }
    expected[i] = outcome.expected;
    if (outcome.kind == TextOutcome::EndsFile) {
      if (fromRead) return what + ": a field read holds a 0x1A";
      endsFile = true;
      break;
    }
  }

  for (const std::string& text : {line + "\r\n", line}) {
    RunSettings back;
    const bool read = parseConfiguration(text, back);
    if (endsFile) {
      if (read) return what + ": a 0x1A in a text ends the file, yet six fields were read";
      continue;
    }
    if (!read) return what + ": the written line does not read back";
    const std::string* backTexts[] = {&back.moduleType, &back.portName, &back.dataDrive,
                                      &back.dataFileMode};
    for (int i = 0; i < 4; ++i) {
      if (*backTexts[i] != expected[i]) {
        return what + ": text field " + std::to_string(i + 1) + " reads back as " +
               shown(*backTexts[i]) + ", expected " + shown(expected[i]);
      }
    }
    const float numbers[] = {fields.windowSeconds, fields.baudSteps};
    const float backNumbers[] = {back.windowSeconds, back.baudSteps};
    for (int i = 0; i < 2; ++i) {
      const float want = numberOutcome(numbers[i]);
      if (!sameNumber(backNumbers[i], want)) {
        return what + ": number field " + std::to_string(i + 5) + " reads back as " +
               shown(backNumbers[i]) + ", expected " + shown(want);
      }
    }
  }
  return "";
}

// ---- reply fields -------------------------------------------------------------------------

struct ReplyReading {
  std::vector<std::string> fields;
  std::string partial;  // what takePartial gives at the end
  bool startedAtEnd = false;
  std::string fault;  // a broken feed contract
  // A receive error marked in the bytes (the reading stops there): its kind and the
  // position just past its marker.
  ReplyField::LineError lineError = ReplyField::LineError::None;
  std::size_t lineErrorEnd = 0;
};

// Feeds `bytes` in calls whose sizes `nextSize` picks (0: an empty call), taking every field
// that completes, and finally the partial one.
template <typename NextSize>
ReplyReading readReply(const std::string& bytes, NextSize nextSize) {
  ReplyField field;
  ReplyReading out;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t size = std::min(nextSize(), bytes.size() - at);
    std::size_t used = 0;
    do {
      const std::size_t n = field.feed(bytes.data() + at + used, size - used);
      if (n > size - used) {
        out.fault = "feed consumed more bytes than offered";
        return out;
      }
      used += n;
      if (field.lineError() != ReplyField::LineError::None) {
        if (field.feed(bytes.data() + at + used, size - used) != 0) {
          out.fault = "a field that met a receive error consumed more bytes";
          return out;
        }
        out.lineError = field.lineError();
        out.lineErrorEnd = at + used;
        return out;
      }
      if (field.complete()) {
        if (!field.started()) {
          out.fault = "a complete field is not started";
          return out;
        }
        // A complete field takes nothing more until it is taken.
        if (used < size && field.feed(bytes.data() + at + used, size - used) != 0) {
          out.fault = "a complete field consumed more bytes";
          return out;
        }
        field.take(out.fields.emplace_back());
      } else if (used < size) {
        out.fault = "feed stopped before the end of the bytes without completing a field";
        return out;
      }
    } while (used < size);
    at += size;
  }
  out.startedAtEnd = field.started();
  field.takePartial(out.partial);
  return out;
}

inline std::string shown(const std::vector<std::string>& fields) {
  std::string out = "[";
  for (std::size_t i = 0; i < fields.size(); ++i) out += (i ? ", " : "") + shown(fields[i]);
  return out + "]";
}

inline Finding checkFieldText(const std::string& field, const std::string& what) {
  if (field.size() > ReplyField::kMaxLength)
    return what + " is " + std::to_string(field.size()) + " bytes long";
  if (field.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
    return what + " holds a CR, LF or NUL: " + shown(field);
  return "";
}

// ---- number formats --------------------------------------------------------------------

// The significant digits of a number text (sign, point and exponent left out; leading and
// trailing zeros dropped).
inline std::string significantDigits(const std::string& text) {
  std::string digits;
  for (const char c : text) {
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd') break;
    if (c >= '0' && c <= '9') digits += c;
  }
  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return "";
  digits.erase(0, first);
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  return digits;
}

// The value of a decimal text in double precision, D exponents read as E.
inline double decimalValue(std::string text) {
  for (char& c : text) {
    if (c == 'D' || c == 'd') c = 'e';
  }
  return std::strtod(text.c_str(), nullptr);
}

// fixedNumber worked out independently: in double precision, |value| * 10^decimals is exact
// for a float and one or no decimals, so the half-up rounding can be done on it directly.
// Gives the digits without sign, the point placed.
inline std::string fixedDigits(float value, int decimals) {
  const double scaled = std::fabs(static_cast<double>(value)) * (decimals == 1 ? 10.0 : 1.0);
  double whole = std::floor(scaled);
  if (scaled - whole >= 0.5) whole += 1;
  char text[64];
  std::snprintf(text, sizeof text, "%.0f", whole);
  std::string digits = text;
  if (decimals == 0) return digits;
  if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
  return digits.substr(0, digits.size() - 1) + "." + digits.substr(digits.size() - 1);
}

inline std::string laidOut(const std::string& text, std::size_t width) {
  if (text.size() > width) return "%" + text;
  return std::string(width - text.size(), ' ') + text;
}

inline Finding checkFixedNumber(float value, int decimals) {
  const std::string got = fixedNumber(value, 5, decimals);
  const std::string what =
      "fixedNumber(" + shown(value) + ", 5, " + std::to_string(decimals) + ") = " + shown(got);
  if (got.size() != 5 && got.rfind('%', 0) != 0) return what + ": neither 5 characters nor \"%\"";
  if (!std::isfinite(value)) return "";
  const std::string digits = fixedDigits(value, decimals);
  const bool roundsToZero = significantDigits(digits).empty();
  // A value that rounds to nothing may keep its minus sign or lose it.
  const bool negative = value < 0;
  if (got == laidOut((negative ? "-" : "") + digits, 5)) return "";
  if (roundsToZero && got == laidOut(digits, 5)) return "";
  if (roundsToZero && negative && got == laidOut("-" + digits, 5)) return "";
  return what + ", expected " + shown(laidOut((negative ? "-" : "") + digits, 5));
}

inline Finding checkPlainNumber(float value) {
  const std::string got = plainNumber(value);
  const std::string what = "plainNumber(" + shown(value) + ") = " + shown(got);
  if (got.size() < 3 || (got[0] != ' ' && got[0] != '-') || got.back() != ' ')
    return what + ": not a sign or blank, a number and one blank";
  const std::string number =
      got.substr(got[0] == '-' ? 0 : 1, got.size() - (got[0] == '-' ? 1 : 2));
  float back = 0;
  if (readNumber(number, 0, back) != number.size())
    return what + ": its number does not read whole";
  if (significantDigits(number).size() > 7) return what + ": more than 7 significant digits";
  if (!std::isfinite(value)) return "";
  // Rounding to 7 significant digits moves the value by at most half a unit of the
  // seventh digit, which is at most 5E-7 of the value.
  const double exact = static_cast<double>(value);
  const double printed = decimalValue(number);
  if (std::fabs(printed - exact) > 5.000001e-7 * std::fabs(exact))
    return what + ": further from the value than 7 digits allow";
  return "";
}

// The configuration file's number: no blank, at most seven significant digits, fixed form
// unless that would take more than seven digits, and read back as the value the run uses.
inline Finding checkCompactNumber(float value) {
  const std::string got = compactNumber(value);
  const std::string what = "compactNumber(" + shown(value) + ") = " + shown(got);
  if (got.find(' ') != std::string::npos) return what + ": holds a blank";
  if (got.rfind("0.", 0) == 0 || got.rfind("-0.", 0) == 0) return what + ": a 0 before the point";
  if (!std::isfinite(value)) return "";
  if (significantDigits(got).size() > 7) return what + ": more than 7 significant digits";
  // The digits the fixed form takes, from the value's leading power of ten.
  const std::string digits = significantDigits(got);
  if (!digits.empty()) {
    // The power of ten of the first significant digit, read off the text.
    const std::size_t e = got.find('E');
    const std::string mantissa = got.substr(0, e);
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t first = mantissa.find_first_of("123456789");
    int power =
        first < point ? static_cast<int>(point - first) - 1 : -static_cast<int>(first - point);
    if (e != std::string::npos) power += std::atoi(got.c_str() + e + 1);
    const int k = static_cast<int>(digits.size());
    const int fixedTakes = power >= k - 1 ? power + 1 : power >= 0 ? k : k - power - 1;
    const bool exponent = got.find('E') != std::string::npos;
    if (exponent != (fixedTakes > 7))
      return what + ": the fixed form takes " + std::to_string(fixedTakes) + " digits";
  }
  float back = 0;
  const std::size_t used = readNumber(got, 0, back);
  if (used != got.size()) return what + ": readNumber uses " + std::to_string(used) + " characters";
  // A value that the shortest text of seven digits or fewer reads back as gets that text;
  // any other is rounded to seven digits, at most half a unit of the seventh away.
  char shortest[64];
  const int n = std::snprintf(shortest, sizeof shortest, "%.6e", static_cast<double>(value));
  float seven = 0;
  if (n > 0 && readNumber(shortest, 0, seven) > 0 && sameNumber(seven, value)) {
    if (!sameNumber(back, value))
      return what + ": reads back as " + shown(back) + ", not as the value";
  } else {
    const double exact = static_cast<double>(value);
    if (std::fabs(decimalValue(got) - exact) > 5.000001e-7 * std::fabs(exact))
      return what + ": further from the value than 7 digits allow";
  }
  return "";
}

// readNumber from `pos`: the characters used lie in the text, form a number that reads the
// same on its own, and give the correctly rounded value (0 below the smallest float, an
// infinity beyond the largest).
inline Finding checkReadNumber(const std::string& text, std::size_t pos) {
  float value = 1.0f;
  const std::size_t used = readNumber(text, pos, value);
  const std::string what = "readNumber(" + shown(text) + ", " + std::to_string(pos) +
                           ") = " + std::to_string(used) + ", " + shown(value);
  if (used > text.size() - pos) return what + ": used more characters than the text has";
  if (used == 0) return "";
  if (std::isnan(value)) return what + ": gave NaN";
  const std::string number = text.substr(pos, used);
  float alone = 1.0f;
  if (readNumber(number, 0, alone) != used || bitsOf(alone) != bitsOf(value))
    return what + ": the characters used read differently on their own";
  std::string normal = number;
  for (char& c : normal) {
    if (c == 'D' || c == 'd') c = 'e';
  }
  const float correct = std::strtof(normal.c_str(), nullptr);
  if (bitsOf(correct) != bitsOf(value))
    return what + ": the correctly rounded value is " + shown(correct);
  return "";
}

// ---- keys ------------------------------------------------------------------------------

inline const char* kindName(Key::Kind kind) {
  switch (kind) {
    case Key::Kind::None: return "None";
    case Key::Kind::F9: return "F9";
    case Key::Kind::F10: return "F10";
    case Key::Kind::Enter: return "Enter";
    case Key::Kind::Backspace: return "Backspace";
    case Key::Kind::EraseLine: return "EraseLine";
    case Key::Kind::Char: return "Char";
    case Key::Kind::Other: return "Other";
  }
  return "?";
}

inline std::string shown(const Key& key) {
  std::string out = kindName(key.kind);
  if (key.kind == Key::Kind::Char) out += "(" + shown(std::string(1, key.ch)) + ")";
  return out;
}

inline std::string shown(const std::vector<Key>& keys) {
  std::string out = "[";
  for (std::size_t i = 0; i < keys.size(); ++i) out += (i ? ", " : "") + shown(keys[i]);
  return out + "]";
}

// The function key that `sequence` (from an ESC up to and including its last byte) sends,
// worked out from the sequence alone; None when it sends neither F9 nor F10.
//   ESC O, parameter bytes, then w (F9) or x (F10);
//   ESC [, parameter bytes whose first parameter (up to ; or :) is the number 20 (F9) or
//   21 (F10) in digits only, then ~, ^, @ or $.
inline Key::Kind functionKeyOf(const std::string& sequence) {
  if (sequence.size() < 3 || sequence[0] != '\x1B') return Key::Kind::None;
  const char last = sequence.back();
  const std::string middle = sequence.substr(2, sequence.size() - 3);
  for (const char c : middle) {
    if (c < 0x30 || c > 0x3F) return Key::Kind::None;
  }
  if (sequence[1] == 'O') {
    if (last == 'w') return Key::Kind::F9;
    if (last == 'x') return Key::Kind::F10;
    return Key::Kind::None;
  }
  if (sequence[1] != '[' || std::string("~^@$").find(last) == std::string::npos)
    return Key::Kind::None;
  std::string first = middle.substr(0, middle.find_first_of(";:"));
  if (first.empty() || first.find_first_not_of("0123456789") != std::string::npos)
    return Key::Kind::None;
  first.erase(0, std::min(first.find_first_not_of('0'), first.size()));
  if (first == "20") return Key::Kind::F9;
  if (first == "21") return Key::Kind::F10;
  return Key::Kind::None;
}

// Keys a terminal sends, for streams made of known keys.
struct KnownKey {
  const char* bytes;
  Key::Kind kind;
};

inline const std::vector<KnownKey>& knownKeys() {
  static const std::vector<KnownKey> all = {
      {"\x1B[20~", Key::Kind::F9},
      {"\x1B[21~", Key::Kind::F10},
      {"\x1B[21;5~", Key::Kind::F10},
      {"\x1B[20;2~", Key::Kind::F9},
      {"\x1BOw", Key::Kind::F9},
      {"\x1BOx", Key::Kind::F10},
      {"\x1B[20^", Key::Kind::F9},
      {"\x1B[21$", Key::Kind::F10},
      {"\x1B[21@", Key::Kind::F10},
      {"\x1B[A", Key::Kind::Other},
      {"\x1B[1;5D", Key::Kind::Other},
      {"\x1B[[A", Key::Kind::Other},
      {"\x1BOP", Key::Kind::Other},
      {"\x1B[?1;2c", Key::Kind::Other},
      {"\x1B"
       "a",
       Key::Kind::Other},
      {"\x1B[200~", Key::Kind::Other},
      {"\x1B[3~", Key::Kind::Other},
      {"\x1B[2$", Key::Kind::Other},
      {"\x1B[<0;5;7M", Key::Kind::Other},
      {"\x1B(B", Key::Kind::Other},
      {"\r", Key::Kind::Enter},
      {"\n", Key::Kind::Enter},
      {"\x7F", Key::Kind::Backspace},
      {"\b", Key::Kind::Backspace},
      {"\x15", Key::Kind::EraseLine},
      {"\x01", Key::Kind::Other},
  };
  return all;
}

inline bool isCharByte(unsigned char byte) { return (byte >= 0x20 && byte < 0x7F) || byte >= 0x80; }

// ---- line editing ------------------------------------------------------------------------

// How many bytes a UTF-8 character that begins with `byte` has: 1 for ASCII and for bytes
// that cannot begin one, 0 for a continuation byte.
inline std::size_t utf8Length(unsigned char byte) {
  if (byte < 0x80) return 1;
  if (byte < 0xC0) return 0;
  if (byte < 0xE0) return 2;
  if (byte < 0xF0) return 3;
  if (byte < 0xF8) return 4;
  return 1;
}

// The answer as a UTF-8 terminal shows it, one text per screen column: a continuation byte
// joins the column of the character it continues while that one still expects bytes;
// anything else starts a column of its own.
struct ScreenLine {
  std::vector<std::string> columns;
  std::size_t expected = 0;  // continuation bytes the last column still takes

  void put(unsigned char byte) {
    if (utf8Length(byte) == 0 && expected > 0) {
      columns.back() += static_cast<char>(byte);
      --expected;
      return;
    }
    columns.emplace_back(1, static_cast<char>(byte));
    expected = utf8Length(byte) > 1 ? utf8Length(byte) - 1 : 0;
  }
  bool rubOut() {
    if (columns.empty()) return false;
    columns.pop_back();
    expected = 0;  // the terminal abandons a character it was still reading
    return true;
  }
  std::string text() const {
    std::string out;
    for (const std::string& column : columns) out += column;
    return out;
  }
};

// Plays an echo on the screen line; an empty text when it fits the editor's contract.
inline Finding playEcho(const std::string& echo, ScreenLine& screen, bool done) {
  for (std::size_t i = 0; i < echo.size(); ++i) {
    const auto byte = static_cast<unsigned char>(echo[i]);
    if (echo.compare(i, 3, "\b \b") == 0) {
      if (!screen.rubOut()) return "rubs out a column left of the answer";
      i += 2;
    } else if (byte == '\a') {
      screen.expected = 0;  // a control byte cuts off a character still being read
    } else if (byte == '\n') {
      if (!done || i + 1 != echo.size()) return "echoes a line end that does not end the answer";
    } else if (isCharByte(byte)) {
      screen.put(byte);
    } else {
      return "echoes the control byte " + shown(std::string(1, echo[i]));
    }
  }
  if (done && (echo.empty() || echo.back() != '\n')) return "ends the answer without a line end";
  return "";
}

// ---- piped lines -------------------------------------------------------------------------

// The lines of `bytes` worked out at once: split at every LF, one CR before it dropped,
// each cut to `longest`; a last piece without its LF is a line unless it is empty.
inline std::vector<std::string> linesOf(const std::string& bytes, std::size_t longest) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t end = std::min(bytes.find('\n', at), bytes.size());
    std::string line = bytes.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > longest) line.resize(longest);
    lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

// Feeds `bytes` in the pieces `nextSize` picks, taking the lines that complete after each
// piece, as a reader that waits for input does, and the rest at the end.
template <typename NextSize>
Finding splitLines(const std::string& bytes, std::size_t longest, NextSize nextSize,
                   std::vector<std::string>& lines) {
  LineSplitter splitter(longest);
  std::string line;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t size = std::min(nextSize(), bytes.size() - at);
    splitter.feed(bytes.data() + at, size);
    at += size;
    if (splitter.held() > longest)
      return "holds " + std::to_string(splitter.held()) + " bytes of an unfinished line";
    while (splitter.take(line)) lines.push_back(line);
  }
  while (splitter.takeAtEnd(line)) lines.push_back(line);
  if (splitter.takeAtEnd(line) || splitter.take(line)) return "gives a line after the end";
  return "";
}

}  // namespace detail

// The input as a configuration file: whatever it reads as, writing those fields and reading
// them back gives them again. Also, from an input of 8 bytes or more, fields made directly
// (the two numbers from the first 8 bytes, then up to four texts separated by 0xFF bytes)
// come back as far as the written form can carry them.
inline Finding checkConfiguration(const std::string& input) {
  RunSettings read;
  if (parseConfiguration(input, read)) {
    const Finding finding = detail::checkConfigurationRoundTrip(read, true);
    if (!finding.empty()) return "input " + detail::shown(input) + ": " + finding;
  }
  if (input.size() >= 8) {
    RunSettings made;
    made.windowSeconds = detail::floatAt(input, 0);
    made.baudSteps = detail::floatAt(input, 4);
    std::string* texts[] = {&made.moduleType, &made.portName, &made.dataDrive, &made.dataFileMode};
    std::size_t at = 8;
    for (std::string* text : texts) {
      if (at > input.size()) break;
      const std::size_t end = std::min(input.find('\xFF', at), input.size());
      *text = input.substr(at, end - at);
      at = end + 1;
    }
    const Finding finding = detail::checkConfigurationRoundTrip(made, false);
    if (!finding.empty()) return "input " + detail::shown(input) + ": " + finding;
  }
  return "";
}

// The input as one typed answer line, read as a text and as a number answer.
inline Finding checkAnswers(const std::string& line) {
  const std::string what = "line " + detail::shown(line);
  const std::string unset = "\x01unset";
  std::string text = unset;
  const bool textRead = parseTextAnswer(line, text);
  if (!textRead && text != unset) return what + ": a refused text answer changed the setting";
  if (line.find_first_of("\",") == std::string::npos) {
    const std::size_t first = line.find_first_not_of(" \t");
    const std::size_t last = line.find_last_not_of(" \t");
    const std::string trimmed =
        first == std::string::npos ? "" : line.substr(first, last - first + 1);
    if (!textRead) return what + ": a text answer without quotes or commas is refused";
    if (text != trimmed)
      return what + ": text answer " + detail::shown(text) + ", expected " + detail::shown(trimmed);
  }

  const float unsetNumber = -12345.5f;
  float number = unsetNumber;
  const bool numberRead = parseNumberAnswer(line, number);
  if (numberRead && !std::isfinite(number))
    return what + ": number answer accepted as " + detail::shown(number);
  if (!numberRead && detail::bitsOf(number) != detail::bitsOf(unsetNumber))
    return what + ": a refused number answer changed the setting";
  if (line.find_first_not_of(" \t") == std::string::npos && (!numberRead || number != 0))
    return what + ": a blank number answer is not 0";
  return "";
}

// The input as reply bytes, after a header that picks how they are fed: the low three bits
// of the first byte give a count k, the next k bytes the sizes of the successive feed calls
// (repeated; 0 is an empty call). The fields must not depend on how the bytes are split.
inline Finding checkReplyField(const std::string& input) {
  if (input.empty()) return "";
  const std::size_t k = static_cast<unsigned char>(input[0]) & 7u;
  const std::string sizes = input.substr(1, k);
  const std::string bytes = input.size() > 1 + k ? input.substr(1 + k) : "";
  const std::string what = "reply bytes " + detail::shown(bytes);

  const detail::ReplyReading whole = detail::readReply(bytes, [&] { return bytes.size(); });
  const detail::ReplyReading single = detail::readReply(bytes, [] { return std::size_t{1}; });
  std::size_t call = 0;
  bool lastWasEmpty = false;
  const detail::ReplyReading split = detail::readReply(bytes, [&]() -> std::size_t {
    std::size_t size = sizes.empty() ? 1 : static_cast<unsigned char>(sizes[call++ % sizes.size()]);
    // Never two empty calls in a row, so that the bytes always run out.
    if (size == 0 && lastWasEmpty) size = 1;
    lastWasEmpty = size == 0;
    return size;
  });

  for (const auto* reading : {&whole, &single, &split}) {
    if (!reading->fault.empty()) return what + ": " + reading->fault;
  }
  for (const std::string& field : whole.fields) {
    const Finding finding = detail::checkFieldText(field, "field " + detail::shown(field));
    if (!finding.empty()) return what + ": " + finding;
  }
  const Finding finding = detail::checkFieldText(whole.partial, "partial field");
  if (!finding.empty()) return what + ": " + finding;
  const struct {
    const detail::ReplyReading* reading;
    const char* how;
  } others[] = {{&single, "one byte at a time"}, {&split, "in the pieces the header picks"}};
  for (const auto& other : others) {
    if (other.reading->lineError != whole.lineError ||
        other.reading->lineErrorEnd != whole.lineErrorEnd) {
      return what + ": fed at once a receive error ends at " + std::to_string(whole.lineErrorEnd) +
             ", fed " + other.how + " at " + std::to_string(other.reading->lineErrorEnd);
    }
    if (other.reading->fields != whole.fields || other.reading->partial != whole.partial ||
        other.reading->startedAtEnd != whole.startedAtEnd) {
      return what + ": fed at once gives " + detail::shown(whole.fields) + " + " +
             detail::shown(whole.partial) + ", fed " + other.how + " gives " +
             detail::shown(other.reading->fields) + " + " + detail::shown(other.reading->partial);
    }
  }
  return "";
}

// The first 4 bytes as a float through every formatter; the whole input as number text.
inline Finding checkNumbers(const std::string& input) {
  if (input.size() >= 4) {
    const float value = detail::floatAt(input, 0);
    for (const Finding& finding :
         {detail::checkCompactNumber(value), detail::checkPlainNumber(value),
          detail::checkFixedNumber(value, 1), detail::checkFixedNumber(value, 0)}) {
      if (!finding.empty()) return finding;
    }
  }
  for (const std::size_t pos : {std::size_t{0}, std::size_t{1}, input.size()}) {
    if (pos > input.size()) continue;
    const Finding finding = detail::checkReadNumber(input, pos);
    if (!finding.empty()) return finding;
  }
  return "";
}

// The input as bytes from the keyboard, fed to the key decoder one at a time: each byte's
// key fits it whatever came before, a key is reported exactly when no sequence is pending,
// and F9 and F10 come exactly where the bytes since the last ESC spell them. Then the input
// as a choice of known keys (a byte below their number picks one, a character byte types
// itself, any other byte is left out): their bytes in a row decode as those keys.
inline Finding checkKeyDecoder(const std::string& input) {
  KeyDecoder decoder;
  std::size_t lastEscape = std::string::npos;
  for (std::size_t i = 0; i < input.size(); ++i) {
    const auto byte = static_cast<unsigned char>(input[i]);
    const bool wasPending = decoder.pending();
    const Key key = decoder.feed(byte);
    if (byte == 0x1B) lastEscape = i;
    // Made only when a property breaks: the check runs for every byte.
    const auto at = [&] {
      return "key bytes " + detail::shown(input) + ": byte " + std::to_string(i) + " gives " +
             detail::shown(key);
    };
    if ((key.kind == Key::Kind::None) != decoder.pending())
      return at() + (decoder.pending() ? " with a sequence still pending" : " and nothing pending");
    Key::Kind must = Key::Kind::None;
    bool fixed = true;
    if (byte == '\r' || byte == '\n')
      must = Key::Kind::Enter;
    else if (byte == 0x7F || byte == 0x08)
      must = Key::Kind::Backspace;
    else if (byte == 0x15)
      must = Key::Kind::EraseLine;
    else if (byte == 0x1B)
      must = Key::Kind::None;
    else if (byte >= 0x80 || (!wasPending && byte >= 0x20))
      must = Key::Kind::Char;
    else if (byte < 0x20)
      must = Key::Kind::Other;
    else
      fixed = false;
    if (fixed && key.kind != must) return at() + ", expected " + detail::kindName(must);
    if (key.kind == Key::Kind::Char && key.ch != static_cast<char>(byte))
      return at() + ": a character that is not the byte typed";
    if (!fixed || key.kind == Key::Kind::F9 || key.kind == Key::Kind::F10) {
      const Key::Kind spelt =
          lastEscape == std::string::npos
              ? Key::Kind::None
              : detail::functionKeyOf(input.substr(lastEscape, i - lastEscape + 1));
      const bool function = key.kind == Key::Kind::F9 || key.kind == Key::Kind::F10;
      if (spelt != Key::Kind::None ? key.kind != spelt : function)
        return at() + ", but the sequence spells " + detail::kindName(spelt);
    }
  }

  std::string stream;
  std::vector<Key> expected;
  const auto& known = detail::knownKeys();
  for (const char c : input) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < known.size()) {
      stream += known[byte].bytes;
      expected.push_back(Key{known[byte].kind, 0});
    } else if (detail::isCharByte(byte)) {
      stream += c;
      expected.push_back(Key{Key::Kind::Char, c});
    }
  }
  KeyDecoder fresh;
  std::vector<Key> got;
  for (const char c : stream) {
    const Key key = fresh.feed(static_cast<unsigned char>(c));
    if (key.kind != Key::Kind::None) got.push_back(key);
  }
  if (got != expected || fresh.pending())
    return "known keys " + detail::shown(expected) + " sent as " + detail::shown(stream) +
           " decode as " + detail::shown(got) + (fresh.pending() ? " and a pending sequence" : "");
  return "";
}

// The input as keyboard bytes typed into answers (decoded by the key decoder; each Enter
// ends an answer and starts the next): the answer never grows past the longest, F9, F10
// and keys that edit nothing leave it and the screen alone, and the echo, played on a UTF-8
// terminal, always shows exactly the answer, never rubbing out a column left of it.
inline Finding checkLineEditor(const std::string& input) {
  KeyDecoder decoder;
  LineEditor editor;
  detail::ScreenLine screen;
  for (std::size_t i = 0; i < input.size(); ++i) {
    const Key key = decoder.feed(static_cast<unsigned char>(input[i]));
    const std::string before = editor.text();
    std::string echo;
    const LineEditor::Step step = editor.feed(key, echo);
    const auto at = [&] {
      return "typed " + detail::shown(input) + ": byte " + std::to_string(i) + " (" +
             detail::shown(key) + ") after " + detail::shown(before) + " echoes " +
             detail::shown(echo);
    };
    LineEditor::Step must = LineEditor::Step::Editing;
    if (key.kind == Key::Kind::F9) must = LineEditor::Step::F9;
    if (key.kind == Key::Kind::F10) must = LineEditor::Step::F10;
    if (key.kind == Key::Kind::Enter) must = LineEditor::Step::Done;
    if (step != must) return at() + ": the wrong step";
    const bool edits = key.kind == Key::Kind::Char || key.kind == Key::Kind::Backspace ||
                       key.kind == Key::Kind::EraseLine || key.kind == Key::Kind::Enter;
    if (!edits && (!echo.empty() || editor.text() != before))
      return at() + ": a key that edits nothing did";
    if (editor.text().size() > LineEditor::kLongest) return at() + ": the answer is too long";
    const Finding played = detail::playEcho(echo, screen, step == LineEditor::Step::Done);
    if (!played.empty()) return at() + ": " + played;
    if (screen.text() != editor.text())
      return at() + ": the screen shows " + detail::shown(screen.text()) + ", the answer is " +
             detail::shown(editor.text());
    if (step == LineEditor::Step::Done) {
      editor.clear();
      screen = {};
    }
  }
  return "";
}

// The input as piped standard input, after a header that picks how it arrives: the low
// three bits of the first byte give a count k, the next k bytes the sizes of the successive
// reads (repeated; 0 is an empty read). The lines, with the longest answer and with a short
// cap the header's next three bits pick, must be those worked out at once, whatever the
// pieces, and an unfinished line never holds more than the cap.
inline Finding checkLineSplitter(const std::string& input) {
  if (input.empty()) return "";
  const auto header = static_cast<unsigned char>(input[0]);
  const std::size_t k = header & 7u;
  const std::string sizes = input.substr(1, k);
  const std::string bytes = input.size() > 1 + k ? input.substr(1 + k) : "";
  const std::string what = "piped bytes " + detail::shown(bytes);
  for (const std::size_t longest : {LineEditor::kLongest, std::size_t{(header >> 3) & 7u}}) {
    const std::vector<std::string> expected = detail::linesOf(bytes, longest);
    std::size_t call = 0;
    bool lastWasEmpty = false;
    const std::function<std::size_t()> ways[] = {
        [&] { return bytes.size(); },
        [] { return std::size_t{1}; },
        [&]() -> std::size_t {
          std::size_t size =
              sizes.empty() ? 1 : static_cast<unsigned char>(sizes[call++ % sizes.size()]);
          // Never two empty reads in a row, so that the bytes always run out.
          if (size == 0 && lastWasEmpty) size = 1;
          lastWasEmpty = size == 0;
          return size;
        },
    };
    const char* names[] = {"at once", "one byte at a time", "in the pieces the header picks"};
    for (int w = 0; w < 3; ++w) {
      std::vector<std::string> lines;
      const Finding fault = detail::splitLines(bytes, longest, ways[w], lines);
      const std::string how =
          what + " with lines cut to " + std::to_string(longest) + ", fed " + names[w];
      if (!fault.empty()) return how + ": " + fault;
      if (lines != expected)
        return how + ": gives " + detail::shown(lines) + ", expected " + detail::shown(expected);
    }
  }
  return "";
}

struct Target {
  const char* name;  // the folder under fuzz/seeds/ and fuzz/regressions/
  Finding (*check)(const std::string& input);
};

inline const std::vector<Target>& targets() {
  static const std::vector<Target> all = {
      {"configuration", checkConfiguration}, {"answer", checkAnswers},
      {"reply_field", checkReplyField},      {"number_format", checkNumbers},
      {"key_decoder", checkKeyDecoder},      {"line_editor", checkLineEditor},
      {"line_splitter", checkLineSplitter},
  };
  return all;
}

}  // namespace cadence::fuzz
