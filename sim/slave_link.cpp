/*
 * Keeps one symbolic link in step with this object: create puts it in place and records path and
 * target, and remove compares the link on disk with that record before it deletes anything.
 */
#include "slave_link.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace n7sim {

void SlaveLink::create(const std::string& path, const std::string& target) {
  struct stat st {};
  // lstat looks at the link itself, so an existing link passes whatever it points at.
  if (::lstat(path.c_str(), &st) == 0 && !S_ISLNK(st.st_mode))
    throw std::runtime_error("cannot link " + path + ": it exists and is not a symbolic link");

  // Made under a temporary name and renamed into place, so a reader never finds the link
  // missing or half made.
  const std::string temporary = path + ".n7sim-" + std::to_string(::getpid());
  ::unlink(temporary.c_str());
  if (::symlink(target.c_str(), temporary.c_str()) != 0)
    throw std::runtime_error("cannot link " + path + ": " + std::strerror(errno));
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    // The unlink below may change errno, so the rename's error is kept for the message.
    const int saved = errno;
    ::unlink(temporary.c_str());
    throw std::runtime_error("cannot link " + path + ": " + std::strerror(saved));
  }
  path_ = path;
  target_ = target;
}

void SlaveLink::remove() {
  if (path_.empty()) return;
  char buffer[512];
  const ssize_t n = ::readlink(path_.c_str(), buffer, sizeof buffer);
  // readlink adds no terminating null; the returned length bounds the text.
  if (n >= 0 && std::string(buffer, static_cast<std::size_t>(n)) == target_)
    ::unlink(path_.c_str());
  path_.clear();
}

}  // namespace n7sim
