#pragma once
// The file system on Linux, beneath the directories that stand for the roots: the current
// directory, drives A: and C:, and the results folder. A file is written only inside its
// root's directory: a symbolic link that leads outside fails to open, and so does a path
// that is absolute or has a ".." among its names. Which root a name means is the drive
// model's (drives/).

#include <string>

#include "platform/files.h"
#include "platform/platform_settings.h"
#include "posix/posix_unique_fd.h"

namespace cadence {

class PosixFiles : public Files {
 public:
  /// Reads the roots' directories from `settings`, which outlive it.
  explicit PosixFiles(const PlatformSettings& settings) : settings_(settings) {}

  bool hasDirectory(FileRoot root) override;
  std::string whereIs(FileRoot root, const std::string& path) override;
  std::unique_ptr<OutputFile> open(const FileLocation& file, OpenMode mode, FileLock lock) override;
  std::string readAll(const FileLocation& file) override;
  std::unique_ptr<InputFile> openRead(const FileLocation& file) override;
  std::unique_ptr<SharedTable> openTable(const FileLocation& file, std::string_view header,
                                         const FileLocation& aside) override;
  void removeAbandonedTemporaries(FileRoot root, std::string_view prefix,
                                  std::string_view suffix) override;

 private:
  /// The root's directory; "." for the current one.
  const std::string& directory(FileRoot root) const;
  /// The path on this machine.
  std::string realPath(const FileLocation& file) const;
  /// The root's directory opened for the *at calls; none (AT_FDCWD) for the current one.
  /// Throws FatalError ("Disk not ready") when it cannot be opened.
  UniqueFd openRoot(const FileLocation& file) const;

  const PlatformSettings& settings_;
};

/// The message the operator sees for the errno of a file operation ("Disk full", ...).
std::string fileErrorMessage(int error);

/// Makes `folder` and the directories above it that are missing; empty when the folder is
/// there then, otherwise why it is not (a line for the start checks).
std::string makeResultsFolder(const std::string& folder);

}  // namespace cadence
