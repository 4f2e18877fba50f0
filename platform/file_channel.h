#pragma once
// A numbered text-file channel: a file opened only for the work at hand, written through
// the text writer, every operation a step boundary for the function keys.

#include <memory>
#include <string>

#include "platform/files.h"
#include "platform/text_writer.h"

namespace cadence {

class KeyEvents;

class FileChannel : public TextWriter {
 public:
  /// `syncLines`: force every finished line to the disk (the data file).
  FileChannel(Files& files, KeyEvents& keys, bool syncLines = false);

  /// Opens the file; throws PlatformError. An open channel is closed first.
  void open(const std::string& path, OpenMode mode);
  /// Flushes, syncs and closes; closing a closed channel does nothing.
  void close();
  /// Closes without letting a failure out (used while the run is already ending).
  void closeQuietly() noexcept;
  bool isOpen() const { return file_ != nullptr; }
  const std::string& path() const { return path_; }

 private:
  void write(std::string_view bytes);

  Files& files_;
  KeyEvents& keys_;
  std::unique_ptr<OutputFile> file_;
  std::string path_;
};

}  // namespace cadence
