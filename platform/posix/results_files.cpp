/*
 * Opens output files and shared tables by plain name inside one folder, and makes that folder on
 * request. A name is checked first, then passed to the drive file adapter as a file on c:, which
 * the settings built here point at the folder. What the adapter returns is wrapped, so a
 * PlatformError from a later write or append names the folder path as one from the opening does.
 */
#include "platform/posix/results_files.h"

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
    // Without the cast, bytes from 0x80 up would be negative where char is signed and be refused
    // as control characters.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || c == ':' || byte < 0x20 || byte == 0x7F) return false;
  }
  return true;
}

// Runs one operation of a results file; a failure names the file by its path in the
// folder, not by the drive the file adapter was lent ("c:n7cadenc.html").
template <class Operation>
auto named(const std::string& place, Operation operation) {
  // Only PlatformError is rewritten; other exceptions pass through unchanged.
  try {
    return operation();
  } catch (const PlatformError& error) {
    throw PlatformError(error.what(), place);
  }
}

class NamedOutputFile : public OutputFile {
 public:
  NamedOutputFile(std::unique_ptr<OutputFile> file, std::string place)
      : file_(std::move(file)), place_(std::move(place)) {}
  void write(std::string_view bytes) override {
    named(place_, [&] { file_->write(bytes); });
  }
  void sync() override {
    named(place_, [&] { file_->sync(); });
  }
  void close() override {
    named(place_, [&] { file_->close(); });
  }
  std::uint64_t length() override {
    return named(place_, [&] { return file_->length(); });
  }
  void cutBack(std::uint64_t length) override {
    named(place_, [&] { file_->cutBack(length); });
  }

 private:
  std::unique_ptr<OutputFile> file_;
  std::string place_;
};

class NamedTable : public SharedTable {
 public:
  NamedTable(std::unique_ptr<SharedTable> table, std::string place)
      : table_(std::move(table)), place_(std::move(place)) {}
  bool startAnew(std::string_view header) override {
    return named(place_, [&] { return table_->startAnew(header); });
  }
  void append(std::string_view header, std::string_view rows) override {
    named(place_, [&] { table_->append(header, rows); });
  }

 private:
  std::unique_ptr<SharedTable> table_;
  std::string place_;
};

}  // namespace

// The later initialisers read the member folder_, as the parameter has been moved from; the
// declaration order has drives_ filled before files_ is built on it.
PosixResultsFiles::PosixResultsFiles(std::string folder)
    : folder_(std::move(folder)), drives_(folderAsDrive(folder_)), files_(drives_) {}

std::unique_ptr<OutputFile> PosixResultsFiles::open(const std::string& name, OpenMode mode) {
  const std::string place = folder_ + "/" + name;
  // With an empty folder the path would become "/" plus the name, so that is refused along with
  // names such as "a:x" or "../x".
  if (folder_.empty() || !plainName(name)) throw PlatformError("Bad file name", place);
  return std::make_unique<NamedOutputFile>(
      named(place, [&] { return files_.open("c:" + name, mode, FileLock::None); }), place);
}

std::unique_ptr<SharedTable> PosixResultsFiles::openTable(const std::string& name) {
  const std::string place = folder_ + "/" + name;
  if (folder_.empty() || !plainName(name)) throw PlatformError("Bad file name", place);
  return std::make_unique<NamedTable>(named(place, [&] { return files_.openShared("c:" + name); }),
                                      place);
}

std::string makeResultsFolder(const std::string& folder) {
  // Each directory from the top down; one that is there already is fine.
  for (std::size_t at = 1; at <= folder.size(); ++at) {
    // A prefix is made at each slash and at the end: "/a/b" gives "/a", then "/a/b". Starting at 1
    // skips the root slash.
    if (at < folder.size() && folder[at] != '/') continue;
    const std::string part = folder.substr(0, at);
    if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
      return "cannot be made: " + std::string(std::strerror(errno));
  }
  struct stat info;
  // EEXIST is also what mkdir reports for an ordinary file of that name, so the result is checked
  // here; an empty folder skips the loop and fails here.
  if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return "is not a directory";
  return "";
}

}  // namespace cadence
