#include "posix/posix_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "drives/drives.h"
#include "platform/errors.h"
#include "posix/posix_nonblocking_write.h"
#include "posix/posix_unique_fd.h"
#include "posix/posix_wait.h"

namespace cadence {

namespace {

constexpr mode_t kFileMode = 0644;
constexpr std::size_t kFlushAt = 4096;
constexpr std::size_t kReadChunk = 8192;
const char* const kInUse = "File in use by another program";
const char* const kNotAFile = "Not a regular file";
// How long the open of a file that another program holds waits for it, at most.
constexpr double kLockWait = 5.0;
constexpr double kLockStep = 0.01;

// Opens a path below a directory; a symbolic link that leads out of it fails (EXDEV).
// Kernels without openat2 get the names checked in open() and nothing more.
int openBeneath(int directory, const std::string& rest, int flags) {
  open_how how{};
  how.flags = static_cast<unsigned>(flags);
  how.mode = (flags & O_CREAT) != 0 ? kFileMode : 0;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  for (;;) {
    const long fd = ::syscall(SYS_openat2, directory, rest.c_str(), &how, sizeof how);
    if (fd >= 0) return static_cast<int>(fd);
    if (errno == EINTR || errno == EAGAIN) continue;
    if (errno != ENOSYS) return -1;
    return ::openat(directory, rest.c_str(), flags, kFileMode);
  }
}

// An exclusive lock on the open file (as the serial port is locked): at once, or
// waiting a few seconds for another program to let it go.
bool takeLock(int fd, bool wait) {
  const Deadline deadline = deadlineIn(wait ? kLockWait : 0.0);
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK || !wait || deadline.passed()) return false;
    sleepUntil(deadlineIn(kLockStep));
  }
}

[[noreturn]] void fileFailure(int error, const std::string& place) {
  throw FatalError(fileErrorMessage(error), place);
}

// What a path that is no regular file is, for its message.
std::string notAFile(mode_t mode) {
  std::string kind;
  if (S_ISFIFO(mode)) kind = "a FIFO";
  if (S_ISDIR(mode)) kind = "a directory";
  if (S_ISCHR(mode)) kind = "a character device";
  if (S_ISBLK(mode)) kind = "a block device";
  if (S_ISSOCK(mode)) kind = "a socket";
  return kind.empty() ? kNotAFile : std::string(kNotAFile) + " (" + kind + ")";
}

// An open that failed: a path that is there but is no regular file (a FIFO without a
// reader fails with ENXIO, which would read as a drive without a disk) says what it is.
[[noreturn]] void openFailure(int error, int directory, const std::string& rest,
                              const std::string& place) {
  UniqueFd probe(error == EISDIR ? -1 : openBeneath(directory, rest, O_PATH | O_CLOEXEC));
  struct stat info;
  if (probe.valid() && ::fstat(probe.get(), &info) == 0 && !S_ISREG(info.st_mode))
    throw FatalError(notAFile(info.st_mode), place);
  fileFailure(error, place);
}

// Opens a file below `directory` (AT_FDCWD for the current one) that must be a regular
// file: a symbolic link that leads out of the directory is a path not found, and a path
// that is there but is no regular file says what it is.
UniqueFd openRegularBeneath(int directory, const FileLocation& file, int flags) {
  const std::string& path = file.place;
  UniqueFd fd(openBeneath(directory, file.path, flags));
  if (!fd.valid()) {
    // A symbolic link that leads out of the directory.
    if (errno == EXDEV || errno == ELOOP) throw FatalError("Path not found", path);
    openFailure(errno, directory, file.path, path);
  }
  struct stat info;
  if (::fstat(fd.get(), &info) != 0) fileFailure(errno, path);
  if (!S_ISREG(info.st_mode)) throw FatalError(notAFile(info.st_mode), path);
  return fd;
}

// The names in a directory, in the order it lists them; none when it cannot be read.
std::vector<std::string> namesIn(const std::string& directory) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(directory.c_str())) {
    while (const dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
    ::closedir(dir);
  }
  return names;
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
  /// `append`: every write goes to the end of the file.
  PosixOutputFile(UniqueFd fd, std::string place, std::string temporary, std::string target,
                  bool append)
      : fd_(std::move(fd)),
        place_(std::move(place)),
        temporary_(std::move(temporary)),
        target_(std::move(target)),
        append_(append) {}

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
    } catch (const FatalError&) {
    }
  }

  void write(std::string_view bytes) override {
    if (!fd_.valid()) throw FatalError("File not open", place_);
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

  std::uint64_t length() override {
    if (!fd_.valid()) throw FatalError("File not open", place_);
    struct stat info;
    if (::fstat(fd_.get(), &info) != 0) fileFailure(errno, place_);
    return static_cast<std::uint64_t>(info.st_size) + buffer_.size();
  }

  void cutBack(std::uint64_t length) override {
    if (!fd_.valid()) throw FatalError("File not open", place_);
    buffer_.clear();
    struct stat info;
    if (::fstat(fd_.get(), &info) != 0) fileFailure(errno, place_);
    if (static_cast<std::uint64_t>(info.st_size) <= length) return;
    const auto at = static_cast<off_t>(length);
    if (::ftruncate(fd_.get(), at) != 0) fileFailure(errno, place_);
    if (!append_ && ::lseek(fd_.get(), at, SEEK_SET) < 0) fileFailure(errno, place_);
  }

 private:
  void flush() {
    std::string_view rest = buffer_;
    const int error = writeAvailable(fd_.get(), rest);
    if (error != 0) {
      buffer_.erase(0, buffer_.size() - rest.size());
      fileFailure(error, place_);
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
  bool append_;
  std::string buffer_;
};

// The lock of a shared table is an open file description lock on its first byte (it may
// lie past the end), so two runs, or two descriptors of one program, are told apart: a
// write lock while the table is checked and written.
constexpr off_t kWriteByte = 0;

bool tableLock(int fd, short type, off_t at, bool wait) {
  const Deadline deadline = deadlineIn(wait ? kLockWait : 0.0);
  for (;;) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = at;
    lock.l_len = 1;
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return true;
    if (errno == EINTR) continue;
    if ((errno != EAGAIN && errno != EACCES) || !wait || deadline.passed()) return false;
    sleepUntil(deadlineIn(kLockStep));
  }
}

// How often an open of a table starts again because another run moved the table aside
// between the open and the lock.
constexpr int kTableOpenTries = 8;

class PosixSharedTable : public SharedTable {
 public:
  PosixSharedTable(int directory, std::string rest, std::string place, std::string header)
      : directory_(directory),
        rest_(std::move(rest)),
        place_(std::move(place)),
        header_(std::move(header)) {}

  /// Opens the table at its name, begun with its header when it is new or empty; a table of
  /// another shape is moved to `aside` first (`asideRest` below the same directory).
  void open(const std::string& asideRest) {
    for (int tries = 0; tries < kTableOpenTries; ++tries) {
      fd_ = openFile();
      Writing writing(*this);
      // Another run may have moved the file aside between the open and the lock.
      if (!atItsName()) continue;
      struct stat info;
      if (::fstat(fd_.get(), &info) != 0) fileFailure(errno, place_);
      if (info.st_size == 0) {
        put(0, header_);
        return;
      }
      if (firstLineIsHeader()) return;
      if (::renameat2(directory_, rest_.c_str(), directory_, asideRest.c_str(), RENAME_NOREPLACE) !=
          0)
        fileFailure(errno, place_);
      moved_ = true;
    }
    throw FatalError(kInUse, place_);
  }

  void append(std::string_view rows) override {
    Writing writing(*this);
    if (!atItsName()) beginAnew();
    struct stat info;
    if (::fstat(fd_.get(), &info) != 0) fileFailure(errno, place_);
    const auto before = static_cast<std::uint64_t>(info.st_size);
    if (before == 0) {
      put(0, header_ + std::string(rows));
      return;
    }
    // A last line without its end (a table cut short, or edited by hand) gets one, so
    // that these rows begin on a line of their own.
    char last = '\n';
    if (::pread(fd_.get(), &last, 1, static_cast<off_t>(before - 1)) != 1)
      fileFailure(errno, place_);
    put(before, last == '\n' ? std::string(rows) : "\r\n" + std::string(rows));
  }

  void takeMoment(const std::function<void()>& take) override {
    Writing writing(*this);
    const auto millisecond = [] {
      timespec now{};
      ::clock_gettime(CLOCK_REALTIME, &now);
      return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    };
    take();
    const std::int64_t taken = millisecond();
    while (millisecond() == taken) sleepUntil(deadlineIn(0.0001));
  }

  bool movedAside() const override { return moved_; }

  bool wasRemoved() override { return removed_ || !atItsName(); }

 private:
  // The write lock of the table for the life of the object.
  struct Writing {
    explicit Writing(PosixSharedTable& table) : fd(table.fd_.get()) {
      if (!tableLock(fd, F_WRLCK, kWriteByte, true)) throw FatalError(kInUse, table.place_);
    }
    ~Writing() { tableLock(fd, F_UNLCK, kWriteByte, false); }
    Writing(const Writing&) = delete;
    Writing& operator=(const Writing&) = delete;
    int fd;
  };

  UniqueFd openFile() {
    // Every write goes to the end, whoever else wrote meanwhile.
    return openRegularBeneath(directory_, {FileRoot::Current, rest_, place_},
                              O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK);
  }

  // Whether the table's name still leads to the file this object has open.
  bool atItsName() const {
    struct stat open, named;
    if (::fstat(fd_.get(), &open) != 0) return false;
    if (::fstatat(directory_, rest_.c_str(), &named, 0) != 0) return false;
    return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
  }

  // The table was removed (or replaced) under the run: a new one is begun at its name, so
  // that the rows to come are kept. Called under the old file's lock, which no one else
  // takes any more; the new file's is taken here.
  void beginAnew() {
    removed_ = true;
    UniqueFd fd = openFile();
    if (!tableLock(fd.get(), F_WRLCK, kWriteByte, true)) throw FatalError(kInUse, place_);
    struct stat info;
    if (::fstat(fd.get(), &info) != 0) fileFailure(errno, place_);
    fd_ = std::move(fd);
    if (info.st_size == 0) put(0, header_);
  }

  // Whether the table begins with this header (a byte-order mark before it passed over).
  bool firstLineIsHeader() {
    constexpr std::string_view kMark = "\xEF\xBB\xBF";
    std::string start(header_.size() + kMark.size(), '\0');
    const ssize_t n = ::pread(fd_.get(), start.data(), start.size(), 0);
    if (n < 0) fileFailure(errno, place_);
    start.resize(static_cast<std::size_t>(n));
    if (start.starts_with(kMark)) start.erase(0, kMark.size());
    return start.starts_with(header_);
  }

  // Writes `text` at the end, which lies at `before`, and forces it to the disk; a write
  // that fails is cut back to `before`.
  void put(std::uint64_t before, std::string_view text) {
    if (text.empty()) return;
    std::string_view rest = text;
    int error = writeAvailable(fd_.get(), rest);
    if (error == 0 && syncFailed(fd_.get())) error = errno;
    if (error == 0) return;
    if (::ftruncate(fd_.get(), static_cast<off_t>(before)) != 0) {
      // Nothing more can be done; the first failure is the one told.
    }
    fileFailure(error, place_);
  }

  int directory_;  // owned by the root descriptor the object holds beside it
  std::string rest_;
  std::string place_;
  std::string header_;
  UniqueFd fd_;
  bool moved_ = false;
  bool removed_ = false;
};

// A shared table with the root directory it lies in, held open for the reopen that a
// table removed under the run needs.
class RootedSharedTable : public SharedTable {
 public:
  RootedSharedTable(UniqueFd root, const std::string& rest, const std::string& place,
                    std::string_view header)
      : root_(std::move(root)),
        table_(root_.valid() ? root_.get() : AT_FDCWD, rest, place, std::string(header)) {}
  void open(const std::string& asideRest) { table_.open(asideRest); }
  void append(std::string_view rows) override { table_.append(rows); }
  void takeMoment(const std::function<void()>& take) override { table_.takeMoment(take); }
  bool movedAside() const override { return table_.movedAside(); }
  bool wasRemoved() override { return table_.wasRemoved(); }

 private:
  UniqueFd root_;
  PosixSharedTable table_;
};

class PosixInputFile : public InputFile {
 public:
  PosixInputFile(UniqueFd fd, std::string place) : fd_(std::move(fd)), place_(std::move(place)) {}
  std::size_t read(char* buffer, std::size_t size) override {
    for (;;) {
      const ssize_t n = ::read(fd_.get(), buffer, size);
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) fileFailure(errno, place_);
    }
  }

 private:
  UniqueFd fd_;
  std::string place_;
};

// A temporary of a Replace is held locked by its writer from the moment it is made; one
// that nobody holds and that is older than this was left by a writer that is gone.
constexpr std::time_t kAbandonedAfterSeconds = 2;
// The end mkostemp gives a temporary's name: a point and six characters.
constexpr std::size_t kTemporaryEnd = 7;

mode_t currentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

}  // namespace

std::string fileErrorMessage(int error) {
  switch (error) {
    case ENOENT: return "File not found";
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return "Disk full";
    case EACCES:
    case EPERM:
    case EROFS: return "Permission denied";
    case EIO:
    case ENXIO:
    case ENODEV:
    case ENOTDIR: return "Disk not ready";
    case EISDIR: return "Is a directory, not a file";
    case EEXIST: return "File already exists";
    default: return std::string("Device I/O error (") + std::strerror(error) + ")";
  }
}

const std::string& PosixFiles::directory(FileRoot root) const {
  static const std::string current = ".";
  switch (root) {
    case FileRoot::DriveA: return settings_.driveA;
    case FileRoot::DriveC: return settings_.driveC;
    case FileRoot::Results: return settings_.resultsFolder;
    case FileRoot::Current: break;
  }
  return current;
}

std::string PosixFiles::realPath(const FileLocation& file) const {
  if (file.root == FileRoot::Current) return file.path;
  const std::string& base = directory(file.root);
  return file.path.empty() ? base : base + "/" + file.path;
}

UniqueFd PosixFiles::openRoot(const FileLocation& file) const {
  // The current directory needs no descriptor of its own: AT_FDCWD stands for it.
  if (file.root == FileRoot::Current || directory(file.root) == ".") return UniqueFd();
  UniqueFd base(::open(directory(file.root).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!base.valid()) throw FatalError("Disk not ready", file.place);
  return base;
}

bool PosixFiles::hasDirectory(FileRoot root) {
  if (root == FileRoot::Current) return true;
  struct stat info;
  return ::stat(directory(root).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string PosixFiles::whereIs(FileRoot root, const std::string& path) {
  if (root == FileRoot::Current) return "";
  return realPath({root, path, ""});
}

std::unique_ptr<OutputFile> PosixFiles::open(const FileLocation& file, OpenMode mode,
                                             FileLock lock) {
  const std::string& path = file.place;
  const std::string real = realPath(file);
  // Nothing is written outside the root's directory: the drive model refuses such names,
  // and this is the guard where openat2 is missing and for the file that Replace makes.
  if (leavesItsDirectory(file.path)) throw FatalError("Path not found", path);
  const UniqueFd base = openRoot(file);
  const int directory = base.valid() ? base.get() : AT_FDCWD;
  if (mode == OpenMode::Replace) {
    // The new file is made beside the old one and renamed over it: neither the folder nor
    // an old file that is a link may lead out of the directory.
    UniqueFd probe(openBeneath(directory, file.path, O_PATH | O_CLOEXEC));
    if (!probe.valid() && (errno == EXDEV || errno == ELOOP))
      throw FatalError("Path not found", path);
    std::string temporary = directoryOf(real) + "/." + nameOf(real) + ".XXXXXX";
    UniqueFd fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!fd.valid()) fileFailure(errno, path);
    // Held while it is written: the next run removes a temporary only once nobody holds it.
    ::flock(fd.get(), LOCK_EX | LOCK_NB);
    // mkostemp makes the file private; give it the mode a new file would have.
    ::fchmod(fd.get(), kFileMode & ~currentUmask());
    return std::make_unique<PosixOutputFile>(std::move(fd), path, std::move(temporary), real,
                                             false);
  }
  // Never O_TRUNC: a file is emptied only once it is locked, so a file another run
  // holds is left as it is. O_NONBLOCK keeps a FIFO from hanging the open.
  const bool append = mode == OpenMode::Append;
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | (append ? O_APPEND : 0) |
                    (mode == OpenMode::CreateNew ? O_EXCL : 0);
  UniqueFd fd = openRegularBeneath(directory, file, flags);
  if (lock != FileLock::None && !takeLock(fd.get(), lock == FileLock::Waiting))
    throw FatalError(kInUse, path);
  if (mode == OpenMode::Create && ::ftruncate(fd.get(), 0) != 0) fileFailure(errno, path);
  return std::make_unique<PosixOutputFile>(std::move(fd), path, std::string(), std::string(),
                                           append);
}

std::unique_ptr<SharedTable> PosixFiles::openTable(const FileLocation& file,
                                                   std::string_view header,
                                                   const FileLocation& aside) {
  if (leavesItsDirectory(file.path) || leavesItsDirectory(aside.path))
    throw FatalError("Path not found", file.place);
  auto table = std::make_unique<RootedSharedTable>(openRoot(file), file.path, file.place, header);
  table->open(aside.path);
  return table;
}

std::unique_ptr<InputFile> PosixFiles::openRead(const FileLocation& file) {
  const std::string& path = file.place;
  // O_NONBLOCK keeps a FIFO from hanging the open; it is refused below.
  UniqueFd fd(::open(realPath(file).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.valid() && errno == ENOENT) return nullptr;
  if (!fd.valid()) fileFailure(errno, path);
  struct stat info;
  if (::fstat(fd.get(), &info) != 0) fileFailure(errno, path);
  if (S_ISDIR(info.st_mode)) fileFailure(EISDIR, path);
  if (!S_ISREG(info.st_mode)) throw FatalError(notAFile(info.st_mode), path);
  return std::make_unique<PosixInputFile>(std::move(fd), path);
}

void PosixFiles::removeAbandonedTemporaries(FileRoot root, std::string_view prefix,
                                            std::string_view suffix) {
  const std::string& folder = directory(root);
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  const std::time_t now = std::time(nullptr);
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name.size() < 1 + prefix.size() + suffix.size() + kTemporaryEnd || name[0] != '.' ||
        name.substr(1, prefix.size()) != prefix ||
        !name.substr(0, name.size() - kTemporaryEnd).ends_with(suffix) ||
        name[name.size() - kTemporaryEnd] != '.')
      continue;
    UniqueFd fd(
        ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat info;
    if (!fd.valid() || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        now - info.st_mtime < kAbandonedAfterSeconds)
      continue;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) ::unlinkat(::dirfd(dir), entry->d_name, 0);
  }
  ::closedir(dir);
}

std::string PosixFiles::readAll(const FileLocation& file) {
  const std::string real = realPath(file);
  const std::string& path = file.place;
  // O_NONBLOCK keeps a FIFO from hanging the open; it is refused below.
  UniqueFd fd(::open(real.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.valid() && errno == ENOENT) {
    // The name may have been typed in other letter case than it has on the disk.
    const std::string directory = directoryOf(real);
    const std::string match = nameInAnyCase(nameOf(real), namesIn(directory));
    if (match.empty()) throw FatalError("File not found", path);
    fd.reset(::open((directory + "/" + match).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  }
  if (!fd.valid()) fileFailure(errno, path);
  struct stat info;
  if (::fstat(fd.get(), &info) != 0) fileFailure(errno, path);
  if (S_ISDIR(info.st_mode)) fileFailure(EISDIR, path);
  if (!S_ISREG(info.st_mode)) throw FatalError(notAFile(info.st_mode), path);

  std::string content;
  char chunk[kReadChunk];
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

std::string makeResultsFolder(const std::string& folder) {
  // Each directory from the top down; one that is there already is fine.
  for (std::size_t at = 1; at <= folder.size(); ++at) {
    if (at < folder.size() && folder[at] != '/') continue;
    const std::string part = folder.substr(0, at);
    if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
      return "cannot be made: " + std::string(std::strerror(errno));
  }
  struct stat info;
  if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return "is not a directory";
  return "";
}

}  // namespace cadence
