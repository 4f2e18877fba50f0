#pragma once

#include <cstdint>
#include <string>

namespace n7sim {

/// Line noise sent before a reply: NUL, LF, blanks, tabs and bytes from 0x80 to 0xFF. It never
/// holds a CR, a comma or a double quote, so the reply after it still reads as one field. Its
/// last byte is always one from 0x80 to 0xFF: a tester skips NULs, line feeds and blanks before
/// a reply, and noise made only of those would reach no reply at all.
class NoiseSource {
 public:
  explicit NoiseSource(std::uint32_t seed) : state_(seed ? seed : 0x9E3779B9u) {}

  /// Appends two to five noise bytes to `wire`, the last above ASCII.
  void appendTo(std::string& wire);

 private:
  std::uint32_t next();  // xorshift32: cheap and good enough for noise
  std::uint32_t state_;
};

}  // namespace n7sim
