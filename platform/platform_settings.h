#pragma once
// Where the PC's COM ports and drives live on this machine; read once at start. The
// machine's own defaults come from its adapter.

#include <string>

namespace cadence {

struct PlatformSettings {
  std::string com1;
  std::string com2;
  std::string driveA;
  std::string driveC = ".";
  double replyTimeout = 3.0;  ///< seconds one reply read may wait
  std::string resultsFolder;  ///< where the results tables and the report go; empty: nowhere
};

/// Builds the settings from `defaults` and a lookup of environment variables (N7_COM1,
/// N7_COM2, N7_DRIVE_A, N7_DRIVE_C, N7_REPLY_TIMEOUT, N7_RESULTS). A value that cannot be
/// used sets `error` to one line naming the variable.
template <class Lookup>
PlatformSettings platformSettingsFrom(Lookup lookup, const PlatformSettings& defaults,
                                      std::string& error);

}  // namespace cadence

#include "platform/platform_settings_impl.h"
