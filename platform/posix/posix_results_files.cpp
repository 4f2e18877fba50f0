/*
 * Opens and reads files by bare name inside one results folder, and creates that folder when
 * needed. Names are checked first, then passed on with a "c:" prefix, which the settings built
 * here map to the folder. Errors are rethrown carrying the folder path instead of the drive name.
 */
#include "platform/posix/posix_results_files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/errors.h"

namespace cadence {

namespace {

PlatformSettings folderAsDrive(const std::string& folder) {
  PlatformSettings settings;
  settings.driveC = folder;
  settings.driveA = folder;
  return settings;
}

bool plainName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (const char c : name) {
    // Unsigned, so that bytes from 0x80 up, as in UTF-8 names, don't count as negative and fail
    // the control-character test.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || c == ':' || byte < 0x20 || byte == 0x7F) return false;
  }
  return true;
}

}  // namespace

// Later initializers use folder_, since the parameter has been moved from; folder_ must therefore
// be declared before drives_.
PosixResultsFiles::PosixResultsFiles(std::string folder)
    : folder_(std::move(folder)), drives_(folderAsDrive(folder_)), files_(drives_) {}

std::unique_ptr<OutputFile> PosixResultsFiles::open(const std::string& name, OpenMode mode) {
  const std::string place = folder_ + "/" + name;
  if (folder_.empty() || !plainName(name)) throw PlatformError("Bad file name", place);
  try {
    return files_.open("c:" + name, mode, FileLock::None);
  } catch (const PlatformError& error) {
    throw PlatformError(error.what(), place);
  }
}

std::optional<std::string> PosixResultsFiles::read(const std::string& name) {
  const std::string place = folder_ + "/" + name;
  if (folder_.empty() || !plainName(name)) throw PlatformError("Bad file name", place);
  try {
    return files_.readAll("c:" + name);
  } catch (const PlatformError& error) {
    // A missing file is recognised by message text, so both sides must keep the same wording.
    if (error.what() == fileErrorMessage(ENOENT)) return std::nullopt;
    throw PlatformError(error.what(), place);
  }
}

std::string makeResultsFolder(const std::string& folder) {
  // Each directory from the top down; one that is there already is fine.
  for (std::size_t at = 1; at <= folder.size(); ++at) {
    // "/a/b" gives "/a" at 2 and "/a/b" at 4.
    if (at < folder.size() && folder[at] != '/') continue;
    const std::string part = folder.substr(0, at);
    if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
      return "cannot be made: " + std::string(std::strerror(errno));
  }
  // EEXIST also covers a plain file, and an empty folder skips the loop; both are refused here.
  struct stat info;
  if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return "is not a directory";
  return "";
}

}  // namespace cadence
