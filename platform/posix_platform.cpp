/*
 * Wires the platform's parts together and reads the settings from environment variables.
 */
#include "platform/posix_platform.h"

#include <cstdlib>

namespace cadence {

PosixPlatform::PosixPlatform(PlatformSettings settings)
    : settings_(std::move(settings)),
      terminal_(keys_),
      serial_(terminal_),
      files_(settings_),
      tone_([this] { terminal_.bell(); }) {
  // terminal_ is built from keys_, so the link back waits until both exist.
  keys_.setSource(&terminal_);
}

PlatformSettings readPlatformSettings(std::string& error) {
  return platformSettingsFrom([](const char* name) { return std::getenv(name); }, error);
}

}  // namespace cadence
