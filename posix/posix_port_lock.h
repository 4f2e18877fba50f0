#pragma once
// The run's hold on its serial device between the opens: a lock file in the place and the
// form serial programs on Linux agree on (the UUCP lock files of the FHS, LCK..<name> in
// /run/lock, holding the holder's process id as ten ASCII digits and a line feed), with a
// flock on it besides.
//
// The port itself is opened and closed around every window and every configuration
// command, so that the line sees DTR and RTS as the program always gave them; the lock
// file stays from the run's port check to its end. It is no open of the device, which
// would change what the line sees at each close (the last close drops DTR and RTS, the
// next open raises them), and a flock needs an open file: the device opened with O_PATH
// takes none.
//
// Who is kept out: another cadencemeter (it finds the file, with its flock, and says the
// port is busy before it opens the device or writes anything), and every program that
// keeps the same convention (minicom, cu, lockdev users). A lock file whose holder no
// longer runs is taken over. Where neither /run/lock nor /var/lock can be written (a
// distribution that keeps them for a group the user is not in), the file goes to /tmp,
// where only other cadencemeters look for it.
//
// Before a lock is placed, the lock at its name is read in every folder, writable or not:
// a live holder anywhere, a lock file that cannot be read (another user's), or anything
// but a regular file at the lock path (a directory, a FIFO, a symbolic link, never
// followed) makes the port busy, with the reason named. Only then does the lock go into
// the first folder that can be written.

#include <string>
#include <vector>

#include "posix/posix_unique_fd.h"

namespace cadence {

class PortLock {
 public:
  /// The directories tried in order; the defaults are /run/lock, /var/lock and /tmp.
  explicit PortLock(std::vector<std::string> directories = defaultDirectories());
  ~PortLock() { release(); }
  PortLock(const PortLock&) = delete;
  PortLock& operator=(const PortLock&) = delete;

  static std::vector<std::string> defaultDirectories();

  /// The lock file's name for a device's real path: LCK.. and the path below /dev with
  /// '/' as '_' (/dev/ttyUSB0: LCK..ttyUSB0, /dev/pts/3: LCK..pts_3); a device outside
  /// /dev by its whole path so.
  static std::string fileName(const std::string& realPath);

  /// Takes the lock of the device at `realPath` (a lock held already is let go first).
  /// "" when it is taken; otherwise why not, as the text in the parentheses of the busy
  /// message ("held by minicom, process 4711").
  std::string take(const std::string& realPath);
  /// Lets the lock go: the file is removed. Safe to call when nothing is held.
  void release() noexcept;
  bool held() const { return fd_.valid(); }
  /// The lock file held, "" when none is.
  const std::string& path() const { return path_; }

  /// Who else holds the lock of the device at `realPath` in any of the folders ("held by
  /// ...", or what the lock path holds that is no lock file), "" when nobody does; looks
  /// without taking anything.
  std::string holderOther(const std::string& realPath) const;

 private:
  std::vector<std::string> directories_;
  UniqueFd fd_;
  std::string path_;
};

}  // namespace cadence
