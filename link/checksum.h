#pragma once

#include <string>
#include <string_view>

namespace cadence {

struct RunState;

/// The checksum of a command: the sum of its character codes in upper-case hexadecimal,
/// its last two digits (the whole text when it has one).
std::string checksumOf(std::string_view text);

/// Appends the checksum of `commandToSend` to it.
void appendChecksum(RunState& s);

}  // namespace cadence
