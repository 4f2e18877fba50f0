#include "posix/posix_nonblocking_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace cadence {

int writeAvailable(int fd, std::string_view& bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return EAGAIN;
    return n < 0 ? errno : ENOSPC;
  }
  return 0;
}

int reopenNonBlocking(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return -1;
  const bool terminal = ::isatty(fd) == 1;
  if (!terminal && !S_ISFIFO(st.st_mode)) return -1;
  // A new open of the same device or pipe: its O_NONBLOCK is ours alone.
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  int own = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (own < 0 && terminal) {
    char name[256];
    if (::ttyname_r(fd, name, sizeof name) == 0)
      own = ::open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  }
  if (own < 0) return -1;
  // It must be the very same terminal or pipe, not something that took its name since.
  struct stat mine {};
  if (::fstat(own, &mine) != 0 || mine.st_dev != st.st_dev || mine.st_ino != st.st_ino ||
      mine.st_rdev != st.st_rdev) {
    ::close(own);
    return -1;
  }
  return own;
}

}  // namespace cadence
