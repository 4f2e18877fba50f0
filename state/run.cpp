#include "state/run.h"

namespace cadence {

Run::Run(Services given)
    : services(std::move(given)),
      screen(services.console, services.keys),
      ModulePort(services.serial, services.keys, services.clock, services.platform),
      DataFile(services.files, services.keys, {.syncLines = true, .lock = FileLock::Exclusive}),
      ConfigFile(services.files, services.keys),
      SummaryFile(services.files, services.keys, {.lock = FileLock::Waiting}) {}

void Run::closeAllChannels() {
  ModulePort.close();
  ModulePort.release();
  DataFile.close();
  ConfigFile.close();
  SummaryFile.close();
}

void Run::closeAllChannelsQuietly() noexcept {
  try {
    ModulePort.close();
  } catch (...) {
  }
  ModulePort.release();
  DataFile.closeQuietly();
  ConfigFile.closeQuietly();
  SummaryFile.closeQuietly();
}

}  // namespace cadence
