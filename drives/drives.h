#pragma once
// The drive model: which file a name that the program uses means, and which names it may
// use. A name may start with a drive, "a:" or "c:" in either case, and then use '\' or '/'
// between its names; without a drive it lies in the current directory. Only A: and C:
// exist: any other letter is a drive without a disk. A name with a control byte, or a
// drive field that is not one letter, is a bad file name; a name that is written may not
// lead out of its directory (an absolute path, a ".." among its names). The results folder
// takes plain names only. The files themselves are opened through `Files`, beneath the
// root that the name means, so the fakes run this model as the program does.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace cadence {

class Drives {
 public:
  explicit Drives(Files& files) : files_(files) {}

  /// Opens a file by the name the program uses. Throws FatalError: "Bad file name",
  /// "Disk not ready" (another drive, or a drive whose directory is missing), "Path not
  /// found" (a name that leads out of its directory), or what the open itself met.
  std::unique_ptr<OutputFile> open(const std::string& name, OpenMode mode, FileLock lock);
  /// Reads a whole file; a name that is read may lead out of its directory. Messages name
  /// the file as given.
  std::string readAll(const std::string& name);
  /// Opens `name`, a file name without a directory, in the results folder; a name with a
  /// '/', a '\', a ':' or a control byte, or "." or "..", does not open. Messages name the
  /// file where it lies. Throws FatalError.
  std::unique_ptr<OutputFile> openResult(const std::string& name, OpenMode mode);
  /// Opens `name`, as openResult names it, in the results folder to be read as a stream,
  /// by its exact name; null when there is no such file. Throws FatalError when the
  /// name is not plain or the file is there but cannot be read (not a regular file).
  std::unique_ptr<InputFile> readResult(const std::string& name);
  /// Opens (making it when missing) the table `name` in the results folder, a name as for
  /// openResult, as a table that runs share, with `header`; a table of another shape is
  /// moved to `aside` first (see Files::openTable). Throws FatalError.
  std::unique_ptr<SharedTable> openResultTable(const std::string& name, std::string_view header,
                                               const std::string& aside);
  /// Removes the temporaries of results pages (names from `prefix` to `suffix`) that a
  /// killed run left.
  void removeAbandonedResults(std::string_view prefix, std::string_view suffix);

 private:
  FileLocation locate(const std::string& name, bool writing);
  FileLocation result(const std::string& name);

  Files& files_;
};

/// The name among `names` (a directory's, in the order it lists them) that `typed` means:
/// the first that matches it when letter case is not told apart (ASCII letters only), for a
/// name that was typed in other case than it has on the disk; empty when none matches.
std::string nameInAnyCase(const std::string& typed, const std::vector<std::string>& names);

/// True when a path inside a directory would lead out of it: an absolute path or a ".."
/// among its names ('/' between them).
bool leavesItsDirectory(const std::string& path);

}  // namespace cadence
