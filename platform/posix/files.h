#pragma once
// The file system on Linux. Paths that begin with a drive ("a:", "c:") resolve into the
// directories that stand for the drives; every other path lies in the current directory.
// Files are written only inside those directories: a path with a control byte, a ".."
// among its names, an absolute path, a drive that is not one letter, or a symbolic link
// that leads outside fails to open. Reading takes any path without a control byte.

#include "platform/files.h"
#include "platform/platform_settings.h"
#include "platform/results_files.h"

namespace cadence {

class PosixFiles : public Files {
 public:
  /// Reads the drives' directories from `settings`, which outlive it.
  explicit PosixFiles(const PlatformSettings& settings) : settings_(settings) {}

  std::unique_ptr<OutputFile> open(const std::string& path, OpenMode mode, FileLock lock) override;
  std::string readAll(const std::string& path) override;
  /// Opens a table that runs share (see SharedTable), under the same rules as open();
  /// the results folder's tables are opened so.
  std::unique_ptr<SharedTable> openShared(const std::string& path);

 private:
  struct Location {
    std::string base;   ///< the drive's directory, or "." for the current one
    std::string rest;   ///< the path inside it
    std::string real;   ///< the path on this machine
    std::string place;  ///< the name for messages
  };
  /// Where a path lies; throws PlatformError("Disk not ready") when the drive's directory
  /// is missing, "Bad file name" for a control byte or a drive that is not one letter. A
  /// drive path may use '\' between names.
  Location locate(const std::string& path) const;

  const PlatformSettings& settings_;
};

}  // namespace cadence
