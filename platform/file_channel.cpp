/*
 * Passes the text writer's bytes to the one file the channel holds, and services the function keys
 * before a file is opened or closed.
 */
#include "platform/file_channel.h"

#include "platform/errors.h"
#include "platform/key_events.h"

namespace cadence {

// The callbacks hold `this` and a reference to `keys`, so the channel must stay at its address and
// `keys` must outlive it.
FileChannel::FileChannel(Files& files, KeyEvents& keys, bool syncLines)
    : TextWriter([this](std::string_view bytes) { write(bytes); },
                 Options{"\r\n", 0,
                         syncLines ? std::function<void()>([this] {
                           if (file_) file_->sync();
                         })
                                   : nullptr},
                 [&keys] { keys.service(); }),
      files_(files),
      keys_(keys) {}

void FileChannel::open(const std::string& path, OpenMode mode) {
  keys_.service();
  closeQuietly();
  file_ = files_.open(path, mode);
  path_ = path;
  setColumn(1);
}

void FileChannel::close() {
  if (!file_) return;
  keys_.service();
  // Taken out of the channel first, so the channel counts as closed even when close() throws.
  std::unique_ptr<OutputFile> file = std::move(file_);
  file->close();
}

void FileChannel::closeQuietly() noexcept {
  std::unique_ptr<OutputFile> file = std::move(file_);
  if (!file) return;
  try {
    file->close();
  } catch (...) {
    // The run is ending on another failure already; that one is reported.
  }
}

void FileChannel::write(std::string_view bytes) {
  // path_ outlives the close, so the error names the file last opened.
  if (!file_) throw PlatformError("Bad file number", path_);
  file_->write(bytes);
}

}  // namespace cadence
