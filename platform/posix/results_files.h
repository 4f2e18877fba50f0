#pragma once
// The results folder on Linux: plain names opened inside one directory. It borrows the
// data drives' file adapter with the folder standing in for its one drive, so a name can
// never lead out of the folder, and the data drives' own adapter stays as strict as it is.

#include <string>

#include "platform/posix/files.h"
#include "platform/results_files.h"

namespace cadence {

class PosixResultsFiles : public ResultsFiles {
 public:
  explicit PosixResultsFiles(std::string folder);
  PosixResultsFiles(const PosixResultsFiles&) = delete;
  PosixResultsFiles& operator=(const PosixResultsFiles&) = delete;

  std::unique_ptr<OutputFile> open(const std::string& name, OpenMode mode) override;
  std::unique_ptr<SharedTable> openTable(const std::string& name) override;

 private:
  std::string folder_;
  PlatformSettings drives_;  // the folder as the one drive; the file adapter refers to it
  PosixFiles files_;
};

/// Makes `folder` and the directories above it that are missing; empty when the folder is
/// there then, otherwise why it is not (a line for the start checks).
std::string makeResultsFolder(const std::string& folder);

}  // namespace cadence
