#pragma once

#include <array>
#include <string_view>

namespace n7sim {

/// The two-character checksum of a text: the sum of its character codes modulo 256, written as
/// two uppercase hexadecimal digits ("$002" gives "B6").
std::array<char, 2> checksumOf(std::string_view text);

/// True when the last two characters of `command` are the checksum of the characters before them.
bool endsWithOwnChecksum(std::string_view command);

}  // namespace n7sim
