/*
 * Appends short runs of noise bytes drawn from one generator state, so a given seed yields a
 * repeatable sequence across calls.
 */
#include "noise_source.h"

namespace n7sim {

std::uint32_t NoiseSource::next() {
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  return state_;
}

void NoiseSource::appendTo(std::string& wire) {
  // A count of 2 means one byte from the loop plus the closing one.
  const std::uint32_t count = 2 + next() % 4;
  for (std::uint32_t i = 0; i + 1 < count; ++i) {
    switch (next() % 5) {
      case 0: wire.push_back('\0'); break;
      case 1: wire.push_back('\n'); break;
      case 2: wire.push_back(' '); break;
      case 3: wire.push_back('\t'); break;
      default: wire.push_back(static_cast<char>(0x80u + next() % 0x80u)); break;
    }
  }
  wire.push_back(static_cast<char>(0x80u + next() % 0x80u));
}

}  // namespace n7sim
