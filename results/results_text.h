#pragma once
// The one formatter of the results files: the numbers, the byte escapes and the UTF-8
// reading that the window and runs tables and the report all write. Every text here is
// the same whatever the locale, so the same record always gives the same bytes.
//
// The console's number forms (formats/number_format.h) are the original program's and
// differ on purpose (no 0 before the point, 7 significant digits); these are the forms a
// spreadsheet, a script or a browser reads.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/adapter_facts.h"

namespace cadence {

/// `value` with exactly `decimals` places (0 to 20), "." as the point, no exponent and no
/// "-" in front of a zero ("-0.00" is written "0.00"); empty for a value that is not finite.
std::string fixedText(double value, int decimals);

/// The shortest text of a float that reads back as the same value ("0.5", "95.99", "60");
/// no "-" in front of a zero; empty for a value that is not finite.
std::string shortestText(float value);

/// A count in decimal digits.
std::string countText(std::uint64_t value);

/// One byte as \xHH, two upper-case hex digits.
std::string hexEscape(unsigned char byte);

/// Reply bytes as readable text: a backslash as \\, the bytes 0x00 to 0x1F and 0x7F as
/// \xHH, every other byte as it is.
std::string escapeReplyBytes(std::string_view bytes);

/// The length of the well-formed UTF-8 sequence at `at`, or 0 where the bytes there are
/// none (a stray continuation byte, an overlong form, a surrogate, past U+10FFFF, cut off).
std::size_t utf8SequenceLength(std::string_view text, std::size_t at);

/// The adapter's low-latency mode in one word: "on", "refused", or empty when the program
/// did not ask for it.
std::string lowLatencyWord(const AdapterFacts& adapter);

}  // namespace cadence
