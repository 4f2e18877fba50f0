/*
 * Loops over write(2) until the whole view is out; a partial write, a signal or a full
 * non-blocking descriptor only leads to another round.
 */
#include "platform/posix_io.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace cadence {

int writeAll(int fd, std::string_view bytes) {
  const char* next = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, next, left);
    if (n > 0) {
      next += n;
      left -= static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Someone made the descriptor non-blocking; wait until it takes bytes again.
      pollfd out{fd, POLLOUT, 0};
      if (::poll(&out, 1, -1) < 0 && errno != EINTR) return errno;
      continue;
    }
    // A write that returns 0 sets no errno, so EIO stands in.
    return n < 0 ? errno : EIO;
  }
  return 0;
}

}  // namespace cadence
