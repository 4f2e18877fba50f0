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
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) {
    const int error = errno;
    if (error == ENOENT) return create(directory, path, held);
    if (error != EACCES && error != EPERM) return Outcome::Unusable;
    // Another user's lock file: it can be read and locked, not written or removed here.
    UniqueFd readOnly(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!readOnly.valid()) return Outcome::Unusable;
    const pid_t pid = readPid(readOnly.get());
    if (::flock(readOnly.get(), LOCK_EX | LOCK_NB) != 0 || running(pid)) {
      why = heldBy(pid);
    } else {
      why = "stale lock file " + path + " of another user";
    }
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

}  // namespace

PortLock::PortLock(std::vector<std::string> directories) : directories_(std::move(directories)) {}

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
    const std::string path = directory + "/" + name;
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) continue;
    if (fd_.valid() && sameFile(fd_.get(), path)) continue;
    const pid_t pid = readPid(fd.get());
    if (pid != ::getpid() && running(pid)) return heldBy(pid);
  }
  return "";
}

}  // namespace cadence
