#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace n7sim {

/// Collects bytes read from the line into commands ended by one CR. Stray bytes between commands
/// (LF, NUL, blanks and other non-printing bytes) are dropped, and a run of more than
/// kMaxLength characters without a CR is discarded up to the next CR.
class CommandFramer {
 public:
  static constexpr std::size_t kMaxLength = 256;

  CommandFramer() { buffer_.reserve(kMaxLength); }

  /// Takes one byte received at `nowNs`. Returns true when the byte is the CR that ends a
  /// command; command() and firstByteNs() then describe it until the next call.
  bool feed(char byte, std::int64_t nowNs) {
    if (complete_) {
      buffer_.clear();
      complete_ = false;
    }
    if (byte == '\r') {
      if (discarding_) {
        discarding_ = false;
        return false;
      }
      complete_ = !buffer_.empty();
      return complete_;
    }
    if (discarding_) return false;
    if (buffer_.empty()) {
      const auto code = static_cast<unsigned char>(byte);
      if (code <= 0x20 || code >= 0x7F) return false;  // not the start of a command
      firstByteNs_ = nowNs;
    }
    if (buffer_.size() == kMaxLength) {
      buffer_.clear();
      discarding_ = true;
      return false;
    }
    buffer_.push_back(byte);
    return false;
  }

  /// The command just completed, without its CR.
  std::string_view command() const { return buffer_; }
  /// When the first character of that command was received.
  std::int64_t firstByteNs() const { return firstByteNs_; }

 private:
  std::string buffer_;
  std::int64_t firstByteNs_ = 0;
  bool complete_ = false;
  bool discarding_ = false;
};

}  // namespace n7sim
