#include "channels/file_channel.h"

#include "console/key_events.h"
#include "platform/errors.h"

namespace cadence {

FileChannel::FileChannel(Drives& files, KeyEvents& keys, ChannelOptions options)
    : TextWriter(*this, 0), files_(files), keys_(keys), options_(options) {}

void FileChannel::open(const std::string& path, OpenMode mode) {
  keys_.service();
  abandon();
  path_ = path;
  file_ = files_.open(path, mode, options_.lock);
  mode_ = mode;
  committed_ = 0;
  guarded([this] { committed_ = file_->length(); });
  setColumn(1);
}

void FileChannel::close() {
  if (!file_) return;
  keys_.service();
  if (!file_) return;  // a key's handler closed it
  guarded([this] {
    // A channel of whole lines closes at its last line end, whatever ended the run
    // inside a line.
    if (options_.syncLines && file_->length() > committed_) file_->cutBack(committed_);
    file_->sync();
  });
  std::unique_ptr<OutputFile> file = std::move(file_);
  file->close();
}

void FileChannel::abandon() noexcept {
  std::unique_ptr<OutputFile> file = std::move(file_);
  if (!file) return;
  // A replacement that did not finish is dropped unnamed: the old file stays.
  if (mode_ == OpenMode::Replace) return;
  try {
    file->cutBack(committed_);
    file->close();
  } catch (...) {
    // The run is ending on another failure already; that one is reported.
  }
}

template <class Step>
void FileChannel::guarded(Step step) {
  try {
    step();
  } catch (const FatalError&) {
    abandon();
    throw;
  }
}

void FileChannel::commitLine() {
  if (!file_) return;
  guarded([this] {
    file_->sync();
    committed_ = file_->length();
  });
}

void FileChannel::lineEnd() {
  write("\r\n");
  if (options_.syncLines) commitLine();
}

void FileChannel::boundary() { keys_.service(); }

void FileChannel::write(std::string_view bytes) {
  if (!file_) throw FatalError("Bad file number", path_);
  guarded([this, bytes] { file_->write(bytes); });
}

}  // namespace cadence
