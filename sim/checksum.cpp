/*
 * Sums character codes and keeps the low byte as two hex digits, which the check recomputes from
 * the text before them.
 */
#include "checksum.h"

namespace n7sim {

std::array<char, 2> checksumOf(std::string_view text) {
  constexpr char kHexDigits[] = "0123456789ABCDEF";
  unsigned sum = 0;
  // The cast keeps codes from 0x80 up positive where char is signed.
  for (char c : text) sum += static_cast<unsigned char>(c);
  sum &= 0xFFu;
  return {kHexDigits[sum >> 4], kHexDigits[sum & 0xFu]};
}

bool endsWithOwnChecksum(std::string_view command) {
  if (command.size() < 3) return false;
  const auto sum = checksumOf(command.substr(0, command.size() - 2));
  return command[command.size() - 2] == sum[0] && command[command.size() - 1] == sum[1];
}

}  // namespace n7sim
