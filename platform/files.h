#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace cadence {

/// An open output file; writes may be buffered until sync() or close().
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  /// Throws FatalError ("Disk full", ...) when the bytes cannot be written; some of
  /// them may have reached the file then, as on a disk that filled up half-way.
  virtual void write(std::string_view bytes) = 0;
  /// Flushes and forces what was written to the disk.
  virtual void sync() = 0;
  /// Flushes, syncs and closes; a file opened with Replace takes its name only here.
  virtual void close() = 0;
  /// The length of the file, bytes not yet flushed included.
  virtual std::uint64_t length() = 0;
  /// Drops every byte past `length`, flushed or not: what a failed write left of itself
  /// goes. Throws FatalError when the file cannot be cut.
  virtual void cutBack(std::uint64_t length) = 0;
};

/// A file open for reading, read as a stream in pieces.
class InputFile {
 public:
  virtual ~InputFile() = default;
  /// Reads up to `size` bytes into `buffer`; 0 at the end of the file. Throws
  /// FatalError when the file cannot be read on, so a reader never takes part of a
  /// file for the whole.
  virtual std::size_t read(char* buffer, std::size_t size) = 0;
};

enum class OpenMode {
  Create,     ///< create, or empty an existing file
  CreateNew,  ///< create a file that is not there yet; "File already exists" when it is
  Append,     ///< write at the end, create when missing
  Replace,    ///< write a new file beside the old one and rename it over the old one on close
};

/// How an open file is kept from other programs that write the same file.
enum class FileLock {
  None,       ///< no lock (a file written whole and renamed into place)
  Exclusive,  ///< held while open; a file another program holds fails to open at once,
              ///< before anything of it is emptied
  Waiting,    ///< held while open; the open waits (a few seconds at most) for another
              ///< program to let the file go
};

/// The directories a file can lie in: the current directory, the directories that stand
/// for drives A: and C:, and the results folder.
enum class FileRoot { Current, DriveA, DriveC, Results };

/// A file below one of the roots, as the drive model (drives/) hands it down.
struct FileLocation {
  FileRoot root = FileRoot::Current;
  /// The path below the root's directory, '/' between names. A path that is written lies
  /// inside the directory (neither absolute nor with a ".." among its names); one that is
  /// only read may lead anywhere.
  std::string path;
  /// How every message about the file names it.
  std::string place;
};

/// A results table that runs on this machine may share: it stays open while the object
/// lives, which tells other runs that this one is writing it, and every check and write of
/// it happens under the table's lock, so runs that write it at the same time never lose a
/// row, never cut one and never write the header twice.
class SharedTable {
 public:
  virtual ~SharedTable() = default;
  /// Adds `rows` at the end, on a line of their own (a line end first when the last line
  /// has none). A table that was removed since it was opened is begun anew at its name,
  /// header first. A write that fails takes back what it wrote of itself. Throws
  /// FatalError.
  virtual void append(std::string_view rows) = 0;
  /// Runs `take` under the table's lock, and holds the lock until the system clock has
  /// passed into its next millisecond: two runs that take a time this way never take the
  /// same millisecond.
  virtual void takeMoment(const std::function<void()>& take) = 0;
  /// Whether the table had another shape and was moved aside when it was opened.
  virtual bool movedAside() const = 0;
  /// Whether the table was removed while it was open (and begun anew by a later append).
  virtual bool wasRemoved() = 0;
};

/// The file system beneath its roots; an interface so tests can keep files in memory.
/// Which root a name means, and which names may be used, is the drive model's; this only
/// opens.
class Files {
 public:
  virtual ~Files() = default;
  /// Whether the root's directory is there (a drive with its disk in).
  virtual bool hasDirectory(FileRoot root) = 0;
  /// Where `path` below `root` lies on this machine, for messages; empty when there is
  /// nothing to add to the name the program uses.
  virtual std::string whereIs(FileRoot root, const std::string& path) = 0;
  /// Opens a file for writing; nothing outside the root's directory opens. Throws
  /// FatalError.
  virtual std::unique_ptr<OutputFile> open(const FileLocation& file, OpenMode mode,
                                           FileLock lock) = 0;
  /// Reads a whole file; a name not found as given is matched case-insensitively in its
  /// directory. Throws FatalError ("File not found", ...).
  virtual std::string readAll(const FileLocation& file) = 0;
  /// Opens a file by its exact name to be read as a stream; null when there is no such
  /// file. A path that is no regular file (a directory, a FIFO) throws FatalError,
  /// as does any other failure.
  virtual std::unique_ptr<InputFile> openRead(const FileLocation& file) = 0;
  /// Opens (making it when missing) a table that runs share; nothing outside the root's
  /// directory opens. A new or empty table gets `header`; a table whose first line is
  /// another header (a byte-order mark before it is passed over) is renamed to `aside`
  /// (never over a file there) and a new one begun. Throws FatalError.
  virtual std::unique_ptr<SharedTable> openTable(const FileLocation& file, std::string_view header,
                                                 const FileLocation& aside) = 0;
  /// Removes the temporary files that a Replace of a file of the root whose name begins
  /// with `prefix` and ends with `suffix` left behind when its writer was killed; a
  /// temporary whose writer still runs stays. Failures are passed over.
  virtual void removeAbandonedTemporaries(FileRoot root, std::string_view prefix,
                                          std::string_view suffix) = 0;
};

}  // namespace cadence
