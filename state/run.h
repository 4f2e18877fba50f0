#pragma once
// The Run context: the run state, the platform services, the drives and the four channels. Every
// step of the run is an operation on one Run.

#include "channels/file_channel.h"
#include "channels/port_channel.h"
#include "console/screen.h"
#include "drives/drives.h"
#include "state/run_state.h"
#include "state/services.h"

namespace cadence {

class Run {
 public:
  explicit Run(Services services);
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  RunState state;
  Services services;
  /// The files by the names the program uses: the drive model over services.files.
  Drives drives;
  cadence::Screen screen;

  // The channels, by number: 1 module port, 2 data file, 3 configuration, 4 summary.
  cadence::PortChannel ModulePort;
  cadence::FileChannel DataFile;
  cadence::FileChannel ConfigFile;
  cadence::FileChannel SummaryFile;

  /// Closes every channel; failures are reported (used by the orderly ends).
  void closeAllChannels();
  /// Closes the port and abandons the file channels (each cut back to its last commit
  /// point), swallowing failures (used while a failure is reported).
  void abandonAllChannels() noexcept;
};

}  // namespace cadence
