#include "platform/posix_fd.h"

#include <unistd.h>

namespace cadence {

void UniqueFd::reset(int fd) {
  // Linux releases the descriptor even when close() reports EINTR, so it is never retried.
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

}  // namespace cadence
