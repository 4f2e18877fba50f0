#pragma once
// The failures that end a run: those of the machine under it (files, disks, the serial
// device, the terminal) and those of what it was given to run (a configuration that names an
// unknown module type, a fixture file that runs out of data, ...).

#include <stdexcept>
#include <string>

namespace cadence {

/// A failure that ends the run through the fatal error report: a standard message
/// ("Disk full", "File not found", "Out of DATA", ...) and the place where it happened.
class FatalError : public std::runtime_error {
 public:
  FatalError(const std::string& message, std::string place)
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
