#pragma once
// A numbered text-file channel: a file opened only for the work at hand, written through
// the text writer, every operation a step boundary for the function keys.
//
// The channel keeps a file whole at its commit points: the open, and every line end of a
// channel that syncs its lines. A write that fails, or a channel closed while the run
// ends on a failure, cuts the file back to the last commit point, so a disk that fills
// up half-way leaves no half line (a data file) and no half block (the summary file).

#include <cstdint>
#include <memory>
#include <string>

#include "console/text_writer.h"
#include "drives/drives.h"
#include "platform/files.h"

namespace cadence {

class KeyEvents;

struct ChannelOptions {
  /// Force every finished line to the disk; each line end is then a commit point.
  bool syncLines = false;
  FileLock lock = FileLock::None;
};

class FileChannel : private TextSink, public TextWriter {
 public:
  FileChannel(Drives& files, KeyEvents& keys, ChannelOptions options = {});

  /// Opens the file; throws FatalError. An open channel is abandoned first.
  void open(const std::string& path, OpenMode mode);
  /// Flushes, syncs and closes; closing a closed channel does nothing. A channel that
  /// syncs its lines is cut back to its last line end first: it never keeps half a line.
  void close();
  /// Gives the file up without letting a failure out (used while the run is already ending
  /// on a failure): what follows the last commit point goes, and a file opened with Replace
  /// keeps its old content. Abandoning a closed channel does nothing.
  void abandon() noexcept;
  bool isOpen() const { return file_ != nullptr; }
  const std::string& path() const { return path_; }

 private:
  void write(std::string_view bytes) override;
  /// "\r\n"; a channel that syncs its lines commits the line there.
  void lineEnd() override;
  void boundary() override;
  void commitLine();
  /// Runs one operation on the file; on a failure the file is cut back and let go.
  template <class Step>
  void guarded(Step step);

  Drives& files_;
  KeyEvents& keys_;
  ChannelOptions options_;
  std::unique_ptr<OutputFile> file_;
  OpenMode mode_ = OpenMode::Create;
  std::uint64_t committed_ = 0;
  std::string path_;
};

}  // namespace cadence
