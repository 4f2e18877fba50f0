#include "posix/posix_port_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "posix/posix_nonblocking_write.h"

namespace cadence {

namespace {

constexpr mode_t kLockMode = 0644;
// How often a lock file that is removed or replaced under the hand is looked at again.
constexpr int kAttempts = 4;

enum class Outcome { Taken, Busy, Unusable, Again };

// The HDB UUCP form: the process id as ten ASCII digits, right-aligned, and a line feed.
std::string pidText(pid_t pid) {
  char text[24];
  std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(pid));
  return text;
}

// The process id a lock file holds: in ASCII, or as the binary int some old programs wrote.
pid_t readPid(int fd) {
  char text[64];
  const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
  if (n <= 0) return 0;
  text[n] = '\0';
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end != text && value > 0 && value < INT_MAX) return static_cast<pid_t>(value);
  if (n == static_cast<ssize_t>(sizeof(int))) {
    int binary = 0;
    std::memcpy(&binary, text, sizeof binary);
    if (binary > 0) return binary;
  }
  return 0;
}

bool running(pid_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM); }

// The name of a running process, "" where it cannot be read.
std::string programOf(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/comm";
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return "";
  char name[64];
  const ssize_t n = ::read(fd.get(), name, sizeof name);
  if (n <= 0) return "";
  std::string text(name, static_cast<std::size_t>(n));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\0')) text.pop_back();
  return text;
}

std::string heldBy(pid_t pid) {
  if (pid <= 0) return "held by another program";
  const std::string program = programOf(pid);
  return "held by " + (program.empty() ? std::string() : program + ", ") + "process " +
         std::to_string(pid);
}

// What something at a lock path is, when it is no regular file.
const char* kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "no regular file";
}

// The busy reason of a lock path that holds something other than a lock file: nobody can
// tell whether it keeps the port, so the port counts as held, and the thing is named.
std::string notALockFile(const std::string& path, mode_t mode) {
  return path + " is " + kindOf(mode) + ", not a lock file";
}

bool sameFile(int fd, const std::string& path) {
  struct stat open, named;
  return ::fstat(fd, &open) == 0 && ::stat(path.c_str(), &named) == 0 &&
         open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

bool usableDirectory(const std::string& directory) {
  struct stat info;
  return ::stat(directory.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
         ::access(directory.c_str(), W_OK | X_OK) == 0;
}

bool writePid(int fd) {
  std::string text = pidText(::getpid());
  std::string_view rest = text;
  return ::ftruncate(fd, 0) == 0 && ::lseek(fd, 0, SEEK_SET) == 0 && writeAvailable(fd, rest) == 0;
}

// A new lock file: written whole and locked beside its name, then linked to it, so nobody
// ever finds it empty, nor unlocked.
Outcome create(const std::string& directory, const std::string& path, UniqueFd& held) {
  std::string temporary = directory + "/.LCK.XXXXXX";
  UniqueFd fd(::mkostemp(temporary.data(), O_CLOEXEC));
  if (!fd.valid()) return Outcome::Unusable;
  ::fchmod(fd.get(), kLockMode);
  const bool written = writePid(fd.get()) && ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0;
  const int linked = written ? ::link(temporary.c_str(), path.c_str()) : -1;
  const int error = errno;
  ::unlink(temporary.c_str());
  if (linked == 0) {
    held = std::move(fd);
    return Outcome::Taken;
  }
  return written && error == EEXIST ? Outcome::Again : Outcome::Unusable;
}

// One try at the lock file `path`; `why` says who holds it when it is busy.
Outcome tryTake(const std::string& directory, const std::string& path, UniqueFd& held,
                std::string& why) {
  // Never followed: a link at the lock path could point anywhere, the device included.
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.valid()) {
    const int error = errno;
    if (error == ENOENT) return create(directory, path, held);
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0)
      return errno == ENOENT ? Outcome::Again : Outcome::Unusable;
    if (!S_ISREG(info.st_mode)) {
      why = notALockFile(path, info.st_mode);
      return Outcome::Busy;
    }
    if (error != EACCES && error != EPERM) return Outcome::Unusable;
    // Another user's lock file: it can be read and locked, not written or removed here.
    UniqueFd readOnly(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!readOnly.valid()) {
      // Not even readable: whose it is and whether its holder runs cannot be told.
      why = "held by another user";
      return Outcome::Busy;
    }
    const pid_t pid = readPid(readOnly.get());
    if (::flock(readOnly.get(), LOCK_EX | LOCK_NB) != 0 || running(pid)) {
      why = heldBy(pid);
    } else {
      why = "stale lock file " + path + " of another user";
    }
    return Outcome::Busy;
  }
  if (struct stat info{}; ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    why = notALockFile(path, info.st_mode);  // a FIFO or a device opens here
    return Outcome::Busy;
  }
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK) return Outcome::Unusable;
    why = heldBy(readPid(fd.get()));  // another cadencemeter, or a program that locks so
    return Outcome::Busy;
  }
  // Removed or replaced since it was opened: look again.
  if (!sameFile(fd.get(), path)) return Outcome::Again;
  // A holder that keeps the convention without a flock (minicom, cu) runs still. A
  // cadencemeter never does so: one that runs under that id now is not the holder.
  const pid_t pid = readPid(fd.get());
  if (pid != ::getpid() && running(pid) && programOf(pid) != "cadencemeter") {
    why = heldBy(pid);
    return Outcome::Busy;
  }
  // Stale: its holder is gone. Taken over in place, under the flock.
  if (!writePid(fd.get())) return Outcome::Unusable;
  held = std::move(fd);
  return Outcome::Taken;
}

// Who holds the lock file at `path`, looked at without taking anything: "" when nobody
// does (no file there, a stale one, or the one `own` holds open). Busy as take() would be:
// a live holder named, a lock file that cannot be read held by another user, anything
// other than a regular file named for what it is.
std::string holderAt(const std::string& path, int own) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) return "";
  if (!S_ISREG(info.st_mode)) return notALockFile(path, info.st_mode);
  if (own >= 0 && sameFile(own, path)) return "";
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.valid()) {
    if (errno == ENOENT) return "";
    if (errno == EACCES || errno == EPERM) return "held by another user";
    if (::lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
      return notALockFile(path, info.st_mode);
    return "";
  }
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
    return notALockFile(path, info.st_mode);
  const pid_t pid = readPid(fd.get());
  if (pid == ::getpid() || !running(pid)) return "";
  // A cadencemeter always holds a flock on its lock file: one that runs under the file's
  // id without it is not the holder (the id came round again).
  if (programOf(pid) == "cadencemeter" && ::flock(fd.get(), LOCK_SH | LOCK_NB) == 0) return "";
  return heldBy(pid);
}

}  // namespace

PortLock::PortLock(std::vector<std::string> directories) : directories_(std::move(directories)) {
  // A directory that is another's under a second name (/var/lock, a link to /run/lock on
  // most systems) is looked at once.
  std::vector<std::string> distinct;
  std::vector<std::pair<dev_t, ino_t>> seen;
  for (std::string& directory : directories_) {
    struct stat info;
    if (::stat(directory.c_str(), &info) == 0) {
      const std::pair<dev_t, ino_t> id{info.st_dev, info.st_ino};
      bool again = false;
      for (const auto& s : seen) again = again || s == id;
      if (again) continue;
      seen.push_back(id);
    }
    distinct.push_back(std::move(directory));
  }
  directories_ = std::move(distinct);
}

std::vector<std::string> PortLock::defaultDirectories() {
  return {"/run/lock", "/var/lock", "/tmp"};
}

std::string PortLock::fileName(const std::string& realPath) {
  std::string name = realPath.rfind("/dev/", 0) == 0 ? realPath.substr(5) : realPath;
  for (char& c : name)
    if (c == '/') c = '_';
  return "LCK.." + name;
}

std::string PortLock::take(const std::string& realPath) {
  release();
  // Every program that keeps the convention looks in its own folder: a holder in any of
  // them keeps the port, whichever of them this run can write.
  if (const std::string holder = holderOther(realPath); !holder.empty()) return holder;
  const std::string name = fileName(realPath);
  for (const std::string& directory : directories_) {
    if (!usableDirectory(directory)) continue;
    const std::string path = directory + "/" + name;
    std::string why;
    Outcome outcome = Outcome::Again;
    for (int attempt = 0; attempt < kAttempts && outcome == Outcome::Again; ++attempt)
      outcome = tryTake(directory, path, fd_, why);
    if (outcome == Outcome::Taken) {
      path_ = path;
      // A run that placed its lock in another folder at the same moment: both see the
      // other now and at most one keeps the port (both may give it up, never both keep it).
      if (const std::string holder = holderOther(realPath); !holder.empty()) {
        release();
        return holder;
      }
      return "";
    }
    if (outcome == Outcome::Busy) return why;
    if (outcome == Outcome::Again) return "its lock file " + path + " keeps changing";
    // Unusable here: the next directory.
  }
  // No directory takes a lock file: the run goes on with the locks of its opens alone.
  return "";
}

void PortLock::release() noexcept {
  if (!fd_.valid()) return;
  // Removed only while it is still ours: a file that replaced it belongs to another.
  if (sameFile(fd_.get(), path_)) ::unlink(path_.c_str());
  fd_.reset();
  path_.clear();
}

std::string PortLock::holderOther(const std::string& realPath) const {
  const std::string name = fileName(realPath);
  for (const std::string& directory : directories_) {
    const std::string holder = holderAt(directory + "/" + name, fd_.valid() ? fd_.get() : -1);
    if (!holder.empty()) return holder;
  }
  return "";
}

}  // namespace cadence
