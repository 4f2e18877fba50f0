#pragma once
// Small text helpers for expectations about screens and files.

#include <string>

namespace cadence::testing {

inline std::string blanks(std::size_t n) { return std::string(n, ' '); }

/// How often `what` stands in `text` (overlapping places count).
inline int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace cadence::testing
