#include "state/run.h"

namespace cadence {

Run::Run(Services services)
    : io(std::move(services)),
      screen(io.console, io.keys),
      ModulePort(io.serial, io.keys, io.clock, io.platform),
      DataFile(io.files, io.keys, {.syncLines = true, .lock = FileLock::Exclusive}),
      ConfigFile(io.files, io.keys),
      SummaryFile(io.files, io.keys, {.lock = FileLock::Waiting}) {}

void Run::closeAllChannels() {
  ModulePort.close();
  DataFile.close();
  ConfigFile.close();
  SummaryFile.close();
}

void Run::closeAllChannelsQuietly() noexcept {
  try {
    ModulePort.close();
  } catch (...) {
  }
  DataFile.closeQuietly();
  ConfigFile.closeQuietly();
  SummaryFile.closeQuietly();
}

}  // namespace cadence
