#pragma once
// The file system on Linux. Paths that begin with a drive ("a:", "c:") resolve into the
// directories that stand for the drives; every other path is used as given.

#include "platform/files.h"
#include "platform/platform_settings.h"

namespace cadence {

class PosixFiles : public Files {
 public:
  explicit PosixFiles(PlatformSettings settings) : settings_(std::move(settings)) {}

  std::unique_ptr<OutputFile> open(const std::string& path, OpenMode mode) override;
  std::string readAll(const std::string& path) override;

  /// The path on this machine; throws PlatformError("Disk not ready") when the drive's
  /// directory is missing. A drive path may use '\' between names.
  std::string resolve(const std::string& path) const;

 private:
  PlatformSettings settings_;
};

}  // namespace cadence
