#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace cadence {

/// An open output file; writes may be buffered until sync() or close().
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  /// Throws PlatformError ("Disk full", ...) when the bytes cannot be written.
  virtual void write(std::string_view bytes) = 0;
  /// Flushes and forces what was written to the disk.
  virtual void sync() = 0;
  /// Flushes, syncs and closes; a file opened with Replace takes its name only here.
  virtual void close() = 0;
};

enum class OpenMode {
  Create,   ///< create, or empty an existing file
  Append,   ///< write at the end, create when missing
  Replace,  ///< write a new file beside the old one and rename it over the old one on close
};

/// The file system; an interface so tests can keep files in memory.
class Files {
 public:
  virtual ~Files() = default;
  /// Opens a file. A path may start with a drive ("a:", "c:"). Throws PlatformError.
  virtual std::unique_ptr<OutputFile> open(const std::string& path, OpenMode mode) = 0;
  /// Reads a whole file; a name not found as given is matched case-insensitively in its
  /// directory. Throws PlatformError ("File not found", ...).
  virtual std::string readAll(const std::string& path) = 0;
};

}  // namespace cadence
