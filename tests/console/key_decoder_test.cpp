/*
 * Feeds byte strings to a KeyDecoder one byte at a time and compares the keys that come out with
 * the expected ones. Both decode() overloads leave out the None results, so an expectation lists
 * just the completed keys. The table test gives each case a fresh decoder, while the split test
 * passes one decoder through several calls, so that a sequence can stop in one and go on in the
 * next.
 */
#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

namespace cadence {

// Failures show keys by name.
void PrintTo(const Key& key, std::ostream* out) {
  // Indexed by the enumerator's value, so the order has to follow Key::Kind; a kind beyond these
  // eight would read past the array.
  static const char* const names[] = {"None",      "F9",        "F10",  "Enter",
                                      "Backspace", "EraseLine", "Char", "Other"};
  *out << names[static_cast<int>(key.kind)];
  // Prints the byte as a number, which keeps control and 8-bit bytes legible; the cast to unsigned
  // char makes 0xC3 show as 195, not -61, where char is signed.
  if (key.kind == Key::Kind::Char)
    *out << "(" << static_cast<int>(static_cast<unsigned char>(key.ch)) << ")";
}

namespace {

using K = Key::Kind;

constexpr const char* kF9 = "\x1b[20~";
constexpr const char* kF10 = "\x1b[21~";

// The keys a byte string decodes to; bytes inside a sequence yield nothing.
std::vector<Key> decode(const std::string& bytes, KeyDecoder& decoder) {
  std::vector<Key> keys;
  for (char c : bytes) {
    const Key key = decoder.feed(static_cast<unsigned char>(c));
    if (key.kind != K::None) keys.push_back(key);
  }
  return keys;
}

// An unfinished sequence goes away with the local decoder and cannot reach into the next string.
std::vector<Key> decode(const std::string& bytes) {
  KeyDecoder decoder;
  return decode(bytes, decoder);
}

Key ch(char c) { return Key{K::Char, c}; }
Key kind(K k) { return Key{k, 0}; }

struct Case {
  const char* name;
  std::string bytes;
  std::vector<Key> keys;
};

class KeyDecoderTable : public ::testing::TestWithParam<Case> {};

TEST_P(KeyDecoderTable, DecodesBytesToKeys) {
  const Case& c = GetParam();
  EXPECT_EQ(decode(c.bytes), c.keys) << c.name;
}

// The three control bytes need an explicit length, since the NUL would otherwise end the string
// after two. The huge parameter ends in 21 on purpose: cut down to its last digits it would pass
// for F10.
const Case kCases[] = {
    Case{"F9", kF9, {kind(K::F9)}},
    Case{"F10", kF10, {kind(K::F10)}},
    Case{"F9 vt100", "\x1bOw", {kind(K::F9)}},
    Case{"F10 vt100", "\x1bOx", {kind(K::F10)}},
    Case{"shift F9", "\x1b[20;2~", {kind(K::F9)}},
    Case{"ctrl F10", "\x1b[21;5~", {kind(K::F10)}},
    Case{"rxvt shift F10", "\x1b[21$", {kind(K::F10)}},
    Case{"rxvt ctrl F9", "\x1b[20^", {kind(K::F9)}},
    Case{"F8 is another key", "\x1b[19~", {kind(K::Other)}},
    Case{"F11 is another key", "\x1b[23~a", {kind(K::Other), ch('a')}},
    Case{"a private sequence is not F10", "\x1b[?21~", {kind(K::Other)}},
    Case{"modifyOtherKeys", "\x1b[27;5;13~", {kind(K::Other)}},
    Case{"arrow up", "\x1b[A", {kind(K::Other)}},
    Case{"SS3 arrow", "\x1bOA", {kind(K::Other)}},
    Case{"Linux console F1 swallows its letter", "\x1b[[Ab", {kind(K::Other), ch('b')}},
    Case{"mouse SGR report", "\x1b[<0;10;5M", {kind(K::Other)}},
    Case{"charset designation", "\x1b(Bz", {kind(K::Other), ch('z')}},
    Case{"Alt and a letter", "\x1bq", {kind(K::Other)}},
    Case{"Enter as CR and as LF", "\r\n", {kind(K::Enter), kind(K::Enter)}},
    Case{"Backspace as DEL and BS", "\x7f\x08", {kind(K::Backspace), kind(K::Backspace)}},
    Case{"Ctrl-U", "\x15", {kind(K::EraseLine)}},
    Case{"other control bytes",
         std::string("\x01\x09\x00", 3),
         {kind(K::Other), kind(K::Other), kind(K::Other)}},
    Case{"printable range ends", " ~", {ch(' '), ch('~')}},
    Case{"8-bit bytes are characters", "\xc3\xa9", {ch('\xc3'), ch('\xa9')}},
    Case{"ESC ESC starts over", "\x1b\x1b[21~", {kind(K::F10)}},
    Case{"ESC in the middle starts over", "\x1b[2\x1b[20~", {kind(K::F9)}},
    Case{"a lone ESC then Enter", "\x1b\r", {kind(K::Enter)}},
    Case{"a broken sequence then a character", "\x1b[2\xc3", {ch('\xc3')}},
    Case{"a sequence then text", "\x1b[21~ab", {kind(K::F10), ch('a'), ch('b')}},
    Case{"huge parameter", "\x1b[99999999999921~", {kind(K::Other)}},
};

INSTANTIATE_TEST_SUITE_P(Keys, KeyDecoderTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& param) {
                           // GoogleTest accepts letters, digits and underscores here and needs
                           // each name to be unique, so two case names must not differ in
                           // punctuation alone. "F9 vt100" becomes F9_vt100.
                           std::string name;
                           for (const char* p = param.param.name; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

TEST(KeyDecoder, SequenceSplitAcrossReadsDecodesTheSame) {
  KeyDecoder decoder;
  EXPECT_TRUE(decode("\x1b[2", decoder).empty());
  // ESC [ 2 could still become F9 or F10, so the decoder has to report that it is in the middle of
  // a sequence.
  EXPECT_TRUE(decoder.pending());
  EXPECT_EQ(decode("1", decoder), std::vector<Key>{});
  EXPECT_EQ(decode("~x", decoder), (std::vector<Key>{kind(K::F10), ch('x')}));
  EXPECT_FALSE(decoder.pending());
}

}  // namespace
}  // namespace cadence
