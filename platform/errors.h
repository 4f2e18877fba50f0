#pragma once
// Failures of the machine under the run: files, disks, the serial device, the terminal.

#include <stdexcept>
#include <string>

namespace cadence {

/// A failure that ends the run through the fatal error report: a standard message
/// ("Disk full", "File not found", ...) and the place where it happened.
class PlatformError : public std::runtime_error {
 public:
  PlatformError(const std::string& message, std::string place)
      : std::runtime_error(message), place_(std::move(place)) {}
  const std::string& place() const { return place_; }

 private:
  std::string place_;
};

/// A terminating signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT) that arrived before F10 was armed:
/// the program ends at once with the terminal restored.
struct Interrupted {
  int signal;
};

}  // namespace cadence
