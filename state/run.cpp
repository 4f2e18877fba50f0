/*
 * Connects the four channels to the run's own services and drives, which are declared before them
 * and so are built first.
 */
#include "state/run.h"

namespace cadence {

Run::Run(Services given)
    : services(std::move(given)),
      drives(services.files),
      screen(services.console, services.keys),
      ModulePort(services.serial, services.keys, services.clock, services.platform),
      DataFile(drives, services.keys, {.syncLines = true, .lock = FileLock::Exclusive}),
      ConfigFile(drives, services.keys),
      SummaryFile(drives, services.keys, {.lock = FileLock::Waiting}) {}

void Run::closeAllChannels() {
  ModulePort.close();
  ModulePort.release();
  DataFile.close();
  ConfigFile.close();
  SummaryFile.close();
}

void Run::abandonAllChannels() noexcept {
  // Only this close is guarded: an exception from a later call would meet noexcept and end the
  // process.
  try {
    ModulePort.close();
  } catch (...) {
  }
  ModulePort.release();
  DataFile.abandon();
  ConfigFile.abandon();
  SummaryFile.abandon();
}

}  // namespace cadence
