#pragma once
// The results folder: the tables and the report written beside the data file for programs
// and people to read. Apart from the data drives' files on purpose: it opens plain names
// inside its one folder and nothing else. An interface so tests can keep the results in
// memory.

#include <memory>
#include <optional>
#include <string>

#include "platform/files.h"

namespace cadence {

class ResultsFiles {
 public:
  virtual ~ResultsFiles() = default;
  /// Opens `name`, a file name without a directory, in the results folder; a name with a
  /// '/', a '\', a ':' or a control byte, or "." or "..", does not open. Throws
  /// PlatformError.
  virtual std::unique_ptr<OutputFile> open(const std::string& name, OpenMode mode) = 0;
  /// Reads `name`, as open names it, whole; empty when there is no such file. Throws
  /// PlatformError when the file is there but cannot be read.
  virtual std::optional<std::string> read(const std::string& name) = 0;
};

}  // namespace cadence
