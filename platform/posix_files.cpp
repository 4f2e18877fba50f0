#include "platform/posix_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/errors.h"
#include "platform/posix_fd.h"

namespace cadence {

namespace {

constexpr mode_t kFileMode = 0644;
constexpr std::size_t kFlushAt = 4096;

[[noreturn]] void fileFailure(int error, const std::string& place) {
  throw PlatformError(fileErrorMessage(error), place);
}

std::string directoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// fsync of a pipe, a terminal or a device such as /dev/full says it cannot be synced;
// there is nothing to force to a disk then.
bool syncFailed(int fd) {
  if (::fsync(fd) == 0) return false;
  return errno != EINVAL && errno != EROFS && errno != ENOTSUP;
}

void syncDirectory(const std::string& directory) {
  UniqueFd dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.valid()) ::fsync(dir.get());
}

class PosixOutputFile : public OutputFile {
 public:
  /// `temporary`: the file was made beside `target` and takes its name at close().
  PosixOutputFile(UniqueFd fd, std::string place, std::string temporary, std::string target)
      : fd_(std::move(fd)),
        place_(std::move(place)),
        temporary_(std::move(temporary)),
        target_(std::move(target)) {}

  ~PosixOutputFile() override {
    if (!fd_.valid()) return;
    if (!temporary_.empty()) {
      // Never closed: the old file stays as it was.
      fd_.reset();
      ::unlink(temporary_.c_str());
      return;
    }
    // What was written is kept as far as it can be; there is nobody to tell of a failure.
    try {
      flush();
    } catch (const PlatformError&) {
    }
  }

  void write(std::string_view bytes) override {
    if (!fd_.valid()) throw PlatformError("File not open", place_);
    buffer_.append(bytes);
    if (buffer_.size() >= kFlushAt) flush();
  }

  void sync() override {
    if (!fd_.valid()) return;
    flush();
    if (syncFailed(fd_.get())) fileFailure(errno, place_);
  }

  void close() override {
    if (!fd_.valid()) return;
    try {
      sync();
    } catch (...) {
      abandon();
      throw;
    }
    const int fd = fd_.release();
    if (::close(fd) != 0 && errno != EINTR) {
      const int error = errno;
      abandon();
      fileFailure(error, place_);
    }
    if (temporary_.empty()) return;
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
      const int error = errno;
      abandon();
      fileFailure(error, place_);
    }
    temporary_.clear();
    syncDirectory(directoryOf(target_));
  }

 private:
  void flush() {
    std::size_t done = 0;
    while (done < buffer_.size()) {
      const ssize_t n = ::write(fd_.get(), buffer_.data() + done, buffer_.size() - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        const int error = n < 0 ? errno : ENOSPC;
        buffer_.erase(0, done);
        fileFailure(error, place_);
      }
    }
    buffer_.clear();
  }

  // After a failure at close: nothing more is written, and a temporary file goes.
  void abandon() {
    buffer_.clear();
    fd_.reset();
    if (!temporary_.empty()) {
      ::unlink(temporary_.c_str());
      temporary_.clear();
    }
  }

  UniqueFd fd_;
  std::string place_;
  std::string temporary_;
  std::string target_;
  std::string buffer_;
};

mode_t currentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

}  // namespace

std::string PosixFiles::resolve(const std::string& path) const {
  if (path.size() < 2 || path[1] != ':') return path;
  const char drive = path[0];
  const std::string* root = nullptr;
  if (drive == 'a' || drive == 'A') root = &settings_.driveA;
  if (drive == 'c' || drive == 'C') root = &settings_.driveC;
  if (!root) {
    // Only A: and C: exist on this bench; any other drive letter is a drive without a disk.
    const bool letter = (drive >= 'a' && drive <= 'z') || (drive >= 'A' && drive <= 'Z');
    if (letter) throw PlatformError("Disk not ready", path);
    return path;
  }
  struct stat info;
  if (::stat(root->c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    throw PlatformError("Disk not ready", path);
  std::string rest = path.substr(2);
  for (char& c : rest)
    if (c == '\\') c = '/';
  while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
  return rest.empty() ? *root : *root + "/" + rest;
}

std::unique_ptr<OutputFile> PosixFiles::open(const std::string& named, OpenMode mode) {
  const std::string real = resolve(named);
  // Messages name the file as the program knows it and, for a drive, where it lies.
  const std::string path = real == named ? named : named + " (" + real + ")";
  if (mode == OpenMode::Replace) {
    std::string temporary = directoryOf(real) + "/." + nameOf(real) + ".XXXXXX";
    UniqueFd fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!fd.valid()) fileFailure(errno, path);
    // mkostemp makes the file private; give it the mode a new file would have.
    ::fchmod(fd.get(), kFileMode & ~currentUmask());
    return std::make_unique<PosixOutputFile>(std::move(fd), path, std::move(temporary), real);
  }
  const int flags =
      O_WRONLY | O_CREAT | O_CLOEXEC | (mode == OpenMode::Append ? O_APPEND : O_TRUNC);
  UniqueFd fd(::open(real.c_str(), flags, kFileMode));
  if (!fd.valid()) fileFailure(errno, path);
  return std::make_unique<PosixOutputFile>(std::move(fd), path, std::string(), std::string());
}

std::string PosixFiles::readAll(const std::string& path) {
  const std::string real = resolve(path);
  UniqueFd fd(::open(real.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid() && errno == ENOENT) {
    // The name may have been typed in other letter case than it has on the disk.
    const std::string directory = directoryOf(real);
    const std::string name = nameOf(real);
    std::string match;
    if (DIR* dir = ::opendir(directory.c_str())) {
      while (const dirent* entry = ::readdir(dir)) {
        if (::strcasecmp(entry->d_name, name.c_str()) == 0) {
          match = directory + "/" + entry->d_name;
          break;
        }
      }
      ::closedir(dir);
    }
    if (match.empty()) throw PlatformError("File not found", path);
    fd.reset(::open(match.c_str(), O_RDONLY | O_CLOEXEC));
  }
  if (!fd.valid()) fileFailure(errno, path);

  std::string content;
  char chunk[8192];
  for (;;) {
    const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
    if (n > 0) {
      content.append(chunk, static_cast<std::size_t>(n));
    } else if (n == 0) {
      return content;
    } else if (errno != EINTR) {
      fileFailure(errno, path);
    }
  }
}

}  // namespace cadence
