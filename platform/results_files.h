#pragma once
// The results folder: the tables and the report written beside the data file for programs
// and people to read. Apart from the data drives' files on purpose: it opens plain names
// inside its one folder and nothing else. An interface so tests can keep the results in
// memory.

#include <memory>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace cadence {

/// A results table that runs on this machine may share: it stays open while the object
/// lives, which tells other runs that this one is writing it, and every check and write of
/// it happens under the table's lock, so runs that write it at the same time never lose a
/// row, never cut one and never write the header twice.
class SharedTable {
 public:
  virtual ~SharedTable() = default;
  /// Empties the table and writes `header` into it, unless another run has the table open:
  /// then nothing changes and the answer is false. Throws PlatformError.
  virtual bool startAnew(std::string_view header) = 0;
  /// Adds `rows` at the end, `header` before them when the table is empty. A write that
  /// fails takes back what it wrote of itself. Throws PlatformError.
  virtual void append(std::string_view header, std::string_view rows) = 0;
};

class ResultsFiles {
 public:
  virtual ~ResultsFiles() = default;
  /// Opens `name`, a file name without a directory, in the results folder; a name with a
  /// '/', a '\', a ':' or a control byte, or "." or "..", does not open. Throws
  /// PlatformError naming the file by its path in the folder.
  virtual std::unique_ptr<OutputFile> open(const std::string& name, OpenMode mode) = 0;
  /// Opens (making it when missing) the table `name`, a name as for open().
  virtual std::unique_ptr<SharedTable> openTable(const std::string& name) = 0;
};

}  // namespace cadence
