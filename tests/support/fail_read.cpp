// A library to preload into a program under test: reads of the file named by
// CADENCE_FAIL_READ_PATH fail with EIO once CADENCE_FAIL_READ_AFTER bytes of it are read,
// as a disk with a bad sector does part-way through a file.

#include <dlfcn.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" ssize_t read(int fd, void* buffer, size_t size) {
  using Read = ssize_t (*)(int, void*, size_t);
  static const Read real = reinterpret_cast<Read>(::dlsym(RTLD_NEXT, "read"));
  const char* path = std::getenv("CADENCE_FAIL_READ_PATH");
  const char* after = std::getenv("CADENCE_FAIL_READ_AFTER");
  if (path != nullptr && after != nullptr) {
    char link[64];
    char target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = ::readlink(link, target, sizeof target - 1);
    if (length > 0) {
      target[length] = '\0';
      if (std::strcmp(target, path) == 0) {
        const off_t at = ::lseek(fd, 0, SEEK_CUR);
        const off_t limit = std::atol(after);
        if (at >= limit) {
          errno = EIO;
          return -1;
        }
        if (at + static_cast<off_t>(size) > limit) size = static_cast<size_t>(limit - at);
      }
    }
  }
  return real(fd, buffer, size);
}
