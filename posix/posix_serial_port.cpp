#include "posix/posix_serial_port.h"

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/errors.h"
#include "platform/line_settings.h"
#include "posix/posix_line_termios.h"
#include "posix/posix_nonblocking_write.h"
#include "posix/posix_signals.h"
#include "posix/posix_terminal.h"
#include "posix/posix_wait.h"

namespace cadence {

namespace {

const char* const kBusy = "Serial port busy (held by another program)";
const char* const kIoError = "Device I/O error";
const char* const kHungUp = "Device I/O error (line hung up)";
const char* const kDirectory = "Is a directory, not a terminal device";
const char* const kNotATerminal = "Not a terminal device";
// How long one write may wait for the driver to take bytes again.
constexpr double kWriteStall = 5.0;
// What a drain at close may take beyond the queued characters' own time on the line.
constexpr double kDrainMargin = 0.2;
constexpr double kDrainStep = 0.005;

std::string openFailure(int error) {
  switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO: return "Device unavailable";
    case EACCES:
    case EPERM: return "Permission denied";
    case EBUSY: return kBusy;
    case EIO: return kIoError;
    default: return std::string("Device unavailable (") + std::strerror(error) + ")";
  }
}

std::string deviceNumber(dev_t device) {
  return std::to_string(major(device)) + ":" + std::to_string(minor(device));
}

void modemLines(int fd, unsigned long request, int lines) {
  // Pseudo-terminals and some adapters have no modem lines; that is no failure.
  ::ioctl(fd, request, &lines);
}

}  // namespace

std::string terminalDeviceProblem(const std::string& device) {
  struct stat info;
  // A device another run holds is left alone: an open would move its line's DTR and RTS.
  if (char* real = ::realpath(device.c_str(), nullptr)) {
    const std::string path = real;
    std::free(real);
    if (::stat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode) &&
        !PortLock().holderOther(path).empty())
      return "";
  }
  UniqueFd fd(::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) {
    const int error = errno;
    if (error == EISDIR) return kDirectory;
    // Held in exclusive mode by another program: a terminal device all the same.
    if (error == EBUSY && ::stat(device.c_str(), &info) == 0 && S_ISCHR(info.st_mode)) return "";
    return openFailure(error);
  }
  if (::fstat(fd.get(), &info) != 0) return kIoError;
  if (S_ISDIR(info.st_mode)) return kDirectory;
  // A character device that takes no terminal settings (/dev/null) is no serial port.
  if (!S_ISCHR(info.st_mode) || !::isatty(fd.get())) return kNotATerminal;
  return "";
}

PosixSerialPort::PosixSerialPort(PosixTerminal& terminal, std::vector<std::string> lockDirectories)
    : terminal_(terminal), lock_(std::move(lockDirectories)) {}

void PosixSerialPort::claim(const std::string& device) {
  release();
  device_ = device;
  char* real = ::realpath(device.c_str(), nullptr);
  if (real == nullptr) fail(openFailure(errno));
  const std::string path = real;
  std::free(real);
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) fail(openFailure(errno));
  if (S_ISDIR(info.st_mode)) fail(kDirectory);
  if (!S_ISCHR(info.st_mode)) fail(kNotATerminal);
  // Another run (or a program of the same convention) is told by the lock file, before
  // the device is touched.
  if (const std::string holder = lock_.take(path); !holder.empty())
    fail(std::string("Serial port busy (") + holder + ")");
  // A program that holds the device itself: its flock, or its exclusive mode.
  struct Undo {
    PortLock& lock;
    bool armed = true;
    ~Undo() {
      if (armed) lock.release();
    }
  } undo{lock_};
  UniqueFd probe(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!probe.valid()) fail(errno == EBUSY ? kBusy : openFailure(errno));
  if (::flock(probe.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) fail(kBusy);
  if (::isatty(probe.get()) != 1) fail(kNotATerminal);
  undo.armed = false;
  claimed_ = device;
  claimedPath_ = path;
  claimedDevice_ = info.st_rdev;
}

void PosixSerialPort::release() {
  close();
  lock_.release();
  claimed_.clear();
  claimedPath_.clear();
  claimedDevice_ = 0;
}

PosixSerialPort::~PosixSerialPort() { release(); }

void PosixSerialPort::fail(const std::string& message) const { throw FatalError(message, device_); }

void PosixSerialPort::open(const LineSettings& settings) {
  close();
  device_ = settings.device;
  facts_ = {};
  facts_.device = device_;
  // The device the run claimed, not whatever its name leads to by now.
  const bool claimed = !claimed_.empty() && device_ == claimed_;
  const std::string& path = claimed ? claimedPath_ : device_;
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) fail(openFailure(errno));
  if (claimed) {
    struct stat info;
    if (::fstat(fd.get(), &info) != 0) fail(kIoError);
    if (!S_ISCHR(info.st_mode) || info.st_rdev != claimedDevice_)
      fail("Device changed under the run: " + claimedPath_ + " is device " +
           deviceNumber(info.st_rdev) + ", the run began on " + deviceNumber(claimedDevice_));
  }

  // Another instance of this program, or a tool that locks the same way, holds it.
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) fail(kBusy);
  const bool exclusive = ::ioctl(fd.get(), TIOCEXCL) == 0;
  // From here on a failure must not leave the exclusive flag on the device.
  struct ExclusiveUndo {
    int fd;
    bool armed;
    ~ExclusiveUndo() {
      if (armed) ::ioctl(fd, TIOCNXCL);
    }
  } undo{fd.get(), exclusive};

  termios mode;
  if (::tcgetattr(fd.get(), &mode) != 0) fail("Device unavailable (not a serial port)");
  const std::string rateText =
      "Rate " + std::to_string(settings.baud) + " not supported by the device";
  if (!storeLineSettings(settings, mode)) fail(rateText);
  if (::tcsetattr(fd.get(), TCSANOW, &mode) != 0) fail(kIoError);
  termios taken;
  if (::tcgetattr(fd.get(), &taken) != 0) fail(kIoError);
  const speed_t speed = speedFor(settings.baud);
  if (::cfgetospeed(&taken) != speed ||
      (::cfgetispeed(&taken) != speed && ::cfgetispeed(&taken) != B0)) {
    fail(rateText);
  }

  if (settings.dtrOn) modemLines(fd.get(), TIOCMBIS, TIOCM_DTR);
  modemLines(fd.get(), settings.rtsOn ? TIOCMBIS : TIOCMBIC, TIOCM_RTS);
  // Nothing that arrived before the open belongs to this run.
  ::tcflush(fd.get(), TCIFLUSH);

  UniqueFd waitSet(::epoll_create1(EPOLL_CLOEXEC));
  if (!waitSet.valid()) fail(kIoError);
  epoll_event port{};
  port.events = EPOLLIN;
  port.data.fd = fd.get();
  if (::epoll_ctl(waitSet.get(), EPOLL_CTL_ADD, fd.get(), &port) != 0) fail(kIoError);

  // Nothing fails past this point: the port is ours, exclusive flag and all.
  undo.armed = false;
  exclusive_ = exclusive;
  baud_ = settings.baud;
  fd_ = std::move(fd);
  waitSet_ = std::move(waitSet);
  watchedKeyboard_ = -1;
  watchKeyboard();

  // USB adapters otherwise hold received bytes up to their latency timer, and a 16550's
  // receive FIFO holds a short reply until its receive timeout. Both asked for last, once
  // nothing can fail, so that every port that took them goes through close(), which gives
  // them back. The facts are read before (the adapter's own settings) and after, as some
  // drivers lower the timer with the mode.
  const AdapterFacts own = readAdapterFacts(path);
  lowLatency_ = requestLowLatency(fd_.get());
  receiveTrigger_ = lowerReceiveTrigger(own.realPath);
  facts_ = readAdapterFacts(path);
  facts_.device = device_;
  facts_.latencyTimerOwnMs = own.latencyTimerMs;
  facts_.receiveTriggerOwnBytes = receiveTrigger_.before;
  facts_.receiveTriggerRefusal = receiveTrigger_.refusal;
  facts_.lowLatency = lowLatency_.took;
  facts_.lowLatencyRefusal = lowLatency_.refusal;
  facts_.baudReadBack = baudFor(::cfgetospeed(&taken));
  facts_.keepsErrorCounters = readLineErrorCounts(fd_.get()).has_value();
}

std::optional<LineErrorCounts> PosixSerialPort::lineErrorCounts() const {
  if (!fd_.valid()) return std::nullopt;
  return readLineErrorCounts(fd_.get());
}

void PosixSerialPort::watchKeyboard() {
  const int keyboard = terminal_.keyboardFd();
  if (keyboard == watchedKeyboard_) return;
  if (watchedKeyboard_ >= 0) ::epoll_ctl(waitSet_.get(), EPOLL_CTL_DEL, watchedKeyboard_, nullptr);
  watchedKeyboard_ = -1;
  if (keyboard < 0) return;
  epoll_event key{};
  key.events = EPOLLIN;
  key.data.fd = keyboard;
  if (::epoll_ctl(waitSet_.get(), EPOLL_CTL_ADD, keyboard, &key) == 0) watchedKeyboard_ = keyboard;
}

bool PosixSerialPort::drainOutput() {
  int queued = 0;
  if (::ioctl(fd_.get(), TIOCOUTQ, &queued) != 0 || queued <= 0) return true;
  if (baud_ == 0) return false;
  // The queued characters' line time plus a margin; a wedged line gets no more than that.
  const Deadline deadline =
      deadlineIn(queued * static_cast<double>(kBitsPerCharacter) / baud_ + kDrainMargin);
  while (!deadline.passed()) {
    sleepUntil(deadlineIn(kDrainStep));
    if (::ioctl(fd_.get(), TIOCOUTQ, &queued) != 0 || queued <= 0) return true;
  }
  return false;
}

void PosixSerialPort::close() {
  if (!fd_.valid()) return;
  const int fd = fd_.get();
  // Only what a wedged line could not send is thrown away. On a pseudo-terminal the
  // output flush would also drop what the other side has not read yet, cutting a
  // command that has already gone out in two.
  if (!drainOutput()) ::tcflush(fd, TCOFLUSH);
  modemLines(fd, TIOCMBIC, TIOCM_DTR | TIOCM_RTS);
  ::tcflush(fd, TCIFLUSH);
  // Low-latency mode is the device's too, and costs CPU for every byte: back to what it was.
  facts_.lowLatencyRestoreFailure = restoreLowLatency(fd, lowLatency_);
  lowLatency_ = {};
  facts_.receiveTriggerRestoreFailure = restoreReceiveTrigger(receiveTrigger_);
  receiveTrigger_ = {};
  // The flag belongs to the device, not to this descriptor: left on, it would refuse
  // the next open while a simulator (or anyone) still holds the device open.
  if (exclusive_) ::ioctl(fd, TIOCNXCL);
  exclusive_ = false;
  ::flock(fd, LOCK_UN);
  waitSet_.reset();
  watchedKeyboard_ = -1;
  fd_.reset();
}

void PosixSerialPort::write(std::string_view bytes) {
  if (!fd_.valid()) fail("Device unavailable");
  writeBytes(bytes);
}

inline void PosixSerialPort::writeBytes(std::string_view bytes) {
  // A command goes whole into the driver nearly always: one system call, no loop. What
  // is left, and a failure (which the loop's write meets again), go the long way.
  const ssize_t taken = bytes.empty() ? 0 : ::write(fd_.get(), bytes.data(), bytes.size());
  if (taken == static_cast<ssize_t>(bytes.size())) return;
  if (taken > 0) bytes.remove_prefix(static_cast<std::size_t>(taken));
  writeRest(bytes);
}

void PosixSerialPort::writeRest(std::string_view bytes) {
  for (;;) {
    const int error = writeAvailable(fd_.get(), bytes);
    if (error == 0) return;
    if (error != EAGAIN) fail(error == EIO ? kHungUp : kIoError);
    pollfd out{fd_.get(), POLLOUT, 0};
    const int ready = pollUntil(&out, 1, deadlineIn(kWriteStall), true);
    if (ready == 0) fail("Device timeout");
    if (ready < 0) fail(kIoError);
    // Writable, or hung up: the next write tells which.
  }
}

SerialPort::Woken PosixSerialPort::wait(double timeoutSeconds) {
  if (!fd_.valid()) fail("Device unavailable");
  return waitFor(timeoutSeconds < 0 ? -1 : waitMilliseconds(timeoutSeconds));
}

inline SerialPort::Woken PosixSerialPort::waitFor(int milliseconds) {
  // A keyboard that only comes into the wait set now is not watched for long enough to
  // count as watched.
  const bool watched = watchedKeyboard_ == terminal_.keyboardFd();
  if (!watched) watchKeyboard();
  epoll_event events[2];
  const int ready = ::epoll_pwait(waitSet_.get(), events, 2, milliseconds, waitMask());
  if (ready < 0) {
    if (errno != EINTR) fail(kIoError);
    terminal_.pump();  // the signal's flag: F10, Interrupted or a stop
    return {Wake::Key, watched};
  }
  bool input = false;
  bool key = false;
  // A hang-up or error counts as input: read() reports it.
  for (int i = 0; i < ready; ++i) (events[i].data.fd == fd_.get() ? input : key) = true;
  // Keys that came together with input are latched here and acted on at the next step
  // boundary; a module that always answers at once cannot hide them.
  if (key) terminal_.pumpNow();
  return {input ? Wake::Input : key ? Wake::Key : Wake::Timeout, watched};
}

std::size_t PosixSerialPort::read(char* buffer, std::size_t size) {
  if (!fd_.valid()) fail("Device unavailable");
  return readBytes(buffer, size);
}

inline std::size_t PosixSerialPort::readBytes(char* buffer, std::size_t size) {
  const ssize_t n = ::read(fd_.get(), buffer, size);
  return n > 0 ? static_cast<std::size_t>(n) : readNothing(n);
}

std::size_t PosixSerialPort::readNothing(ssize_t n) {
  if (n < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
    fail(errno == EIO ? kHungUp : kIoError);
  }
  // With VMIN and VTIME at 0 an empty line also reads 0 bytes; only a line that polls
  // as hung up (or as readable, yet gives nothing) has gone away.
  pollfd port{fd_.get(), POLLIN, 0};
  if (::poll(&port, 1, 0) > 0 && port.revents != 0) fail(kHungUp);
  return 0;
}

SerialPort::Received PosixSerialPort::writeWaitRead(std::string_view bytes, char* buffer,
                                                    std::size_t size) {
  if (!fd_.valid()) fail("Device unavailable");
  writeBytes(bytes);
  const Woken woken = waitFor(-1);
  return {woken.wake, woken.keysWatched, woken.wake == Wake::Input ? readBytes(buffer, size) : 0};
}

}  // namespace cadence
