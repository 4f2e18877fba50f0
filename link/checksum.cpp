/*
 * Sums a command's bytes into hexadecimal digits and appends the result to the run's pending
 * command.
 */
#include "link/checksum.h"

#include "state/run_state.h"

namespace cadence {

std::string checksumOf(std::string_view text) {
  unsigned long sum = 0;
  for (char c : text) sum += static_cast<unsigned char>(c);
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string hex;
  do {
    hex.insert(hex.begin(), kHex[sum % 16]);
    sum /= 16;
  } while (sum > 0);
  // A sum of 0x1A5 gives "A5"; a sum below 16 stays one digit, without padding.
  return hex.size() > 2 ? hex.substr(hex.size() - 2) : hex;
}

void appendChecksum(RunState& s) { s.commandToSend += checksumOf(s.commandToSend); }

}  // namespace cadence
