#pragma once
// Fakes of every platform service, so whole runs can be played on a fake clock: a screen
// that keeps its 80x25 cells, scripted answers and key presses, a scripted module behind
// the serial port, files in memory.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "console/key_events.h"
#include "console/screen_model.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/key_source.h"
#include "platform/line_settings.h"
#include "platform/pause.h"
#include "platform/platform_settings.h"
#include "platform/serial_port.h"
#include "platform/tone.h"
#include "platform/wall_clock.h"
#include "state/run.h"

namespace cadence::testing {

class FakeClock : public Clock {
 public:
  double now() override {
    if (recordReadings) readings.push_back(time);
    const double t = time;
    time += stepPerReading;
    return t;
  }
  double time = 1000.0;
  /// Moves the clock on after each reading (a reading is never free on a real machine).
  double stepPerReading = 0;
  bool recordReadings = false;
  std::vector<double> readings;  ///< every reading, while recordReadings is set
};

/// Presses keys when the fake clock reaches their time.
class FakeKeySource : public KeySource {
 public:
  FakeKeySource(KeyEvents& keys, FakeClock& clock) : keys_(keys), clock_(clock) {}
  void pump() override;
  /// Schedules a press at a time relative to the clock's current reading.
  void pressAt(double delay, FunctionKey key);
  /// Schedules a key other than F9 and F10: it ends a pause it falls in, nothing more.
  void pressOtherKeyAt(double delay);
  /// The time of the next scheduled press, if any.
  std::optional<double> nextPress() const;

 private:
  KeyEvents& keys_;
  FakeClock& clock_;
  std::vector<std::pair<double, std::optional<FunctionKey>>> presses_;
};

/// An 80x25 screen with rows 1 to 24 scrolling, kept by the terminal's own screen model
/// (bytes outside printable ASCII show as '?', as on a terminal), and a transcript of
/// everything written.
class FakeConsole : public Console {
 public:
  void write(std::string_view text) override;
  void clearText() override;
  void placeCursor(int row, int column) override;
  bool readLine(std::string& line) override;
  bool interactive() const override { return interactiveConsole; }
  void waitAnyKey() override { ++keyWaits; }

  /// The text of a row (1 to 25), trailing blanks removed.
  std::string row(int r) const { return screen_.row(r); }
  /// All rows that hold text, joined with "\n" (for failure messages).
  std::string screenText() const;

  std::deque<std::string> answers;                ///< lines readLine returns, in order
  std::function<void()> onAnswer;                 ///< runs before each answer is returned
  std::function<void(std::string_view)> onWrite;  ///< runs after each write, with its text
  std::string transcript;                         ///< every byte written, "\n" for line ends
  int clears = 0;
  int keyWaits = 0;
  bool interactiveConsole = false;
  int cursorRow() const { return screen_.cursorRow(); }
  int cursorColumn() const { return screen_.cursorColumn(); }

 private:
  ScreenModel screen_;
};

/// What the scripted module does with one command at one rate: the reply bytes it sends
/// (framing included), or nothing at all.
using ModuleScript =
    std::function<std::optional<std::string>(const std::string& command, unsigned baud)>;

/// A module that acknowledges configuration and answers every command at once.
std::optional<std::string> politeModule(const std::string& command, unsigned baud);

class FakeSerialPort : public SerialPort {
 public:
  FakeSerialPort(FakeClock& clock, FakeKeySource& keys) : clock_(clock), keys_(keys) {}

  void claim(const std::string& device) override {
    ++checks;
    if (failCheck) throw FatalError(*failCheck, device);
    claimed = true;
  }
  void release() override {
    close();
    claimed = false;
  }
  void open(const LineSettings& settings) override;
  void close() override;
  bool isOpen() const override { return open_; }
  void write(std::string_view bytes) override;
  Woken wait(double timeoutSeconds) override;
  std::size_t read(char* buffer, std::size_t size) override;
  AdapterFacts adapterFacts() const override { return facts; }
  std::optional<LineErrorCounts> lineErrorCounts() const override {
    return open_ ? lineErrors : std::nullopt;
  }

  struct Sent {
    std::string command;
    unsigned baud;
    std::string device;
  };
  std::vector<Sent> sent;  ///< every command, without its CR
  ModuleScript module = politeModule;
  double secondsPerExchange = 0.05;  ///< time from a command to its reply
  int opens = 0;
  std::optional<std::string> failOpen;   ///< message of a failing open
  std::optional<std::string> failCheck;  ///< message of a failing device check
  int checks = 0;
  bool claimed = false;  ///< claim() took the device and release() did not let it go yet
  std::optional<std::size_t> hangUpAfter;     ///< commands after which reads fail
  AdapterFacts facts;                         ///< what the adapter tells about itself
  std::optional<LineErrorCounts> lineErrors;  ///< the driver's counters, while open

 private:
  FakeClock& clock_;
  FakeKeySource& keys_;
  bool open_ = false;
  LineSettings settings_;
  std::string partial_;
  std::string incoming_;
  double replyAt_ = 0;
};

/// A module that answers every command at once with one reply, off the clock and keeping
/// nothing: for windows of millions of exchanges and for counting what the channel asks
/// of the port. Its waits say whether they watched the keyboard as `watches` says.
class InstantPort : public SerialPort {
 public:
  explicit InstantPort(std::string reply) : reply_(std::move(reply)) {}
  void claim(const std::string&) override {}
  void open(const LineSettings&) override { open_ = true; }
  void close() override { open_ = false; }
  bool isOpen() const override { return open_; }
  void write(std::string_view) override { ++commands; }
  Woken wait(double) override { return {Wake::Input, watches}; }
  std::size_t read(char* buffer, std::size_t size) override {
    if (commands == answered || size < reply_.size()) return 0;
    ++answered;
    reply_.copy(buffer, reply_.size());
    return reply_.size();
  }
  bool watches = false;
  std::uint64_t commands = 0;
  std::uint64_t answered = 0;

 private:
  std::string reply_;
  bool open_ = false;
};

/// Files in memory, by a name that says the root: "a:" or "c:" and the path below the
/// drive, or the path alone in the current directory (or in the results folder). The names
/// reach it through the drive model, as on the machine; it has no place on a machine to add
/// to them in messages.
class FakeFiles : public Files {
 public:
  bool hasDirectory(FileRoot root) override { return missingDirectories.count(root) == 0; }
  std::string whereIs(FileRoot, const std::string&) override { return ""; }
  std::unique_ptr<OutputFile> open(const FileLocation& file, OpenMode mode, FileLock lock) override;
  std::string readAll(const FileLocation& file) override;
  /// Null for a file that is not there; a file in failRead fails after half its bytes.
  std::unique_ptr<InputFile> openRead(const FileLocation& file) override;
  /// A table in the same files.
  std::unique_ptr<SharedTable> openTable(const FileLocation& file, std::string_view header,
                                         const FileLocation& aside) override;
  void removeAbandonedTemporaries(FileRoot root, std::string_view prefix,
                                  std::string_view suffix) override;

  std::map<std::string, std::string> files;             ///< name -> bytes
  std::map<std::string, std::string> failOpen;          ///< name -> message
  std::map<std::string, std::string> failRead;          ///< name -> message of a failing read
  std::set<std::string> heldElsewhere;                  ///< names another program has locked
  std::set<FileRoot> missingDirectories;                ///< roots without their directory
  std::vector<std::string> opens;                       ///< every open tried, failed ones too
  std::vector<std::pair<std::string, FileLock>> locks;  ///< every open, with its lock
  /// Bytes that still fit; a write that does not fit writes what fits, then fails.
  std::optional<std::size_t> spaceLeft;
  std::vector<std::string> syncs;                        ///< names, at every sync
  std::function<void(const std::string& name)> onWrite;  ///< runs after each write
  std::function<void(const std::string& name)> onSync;   ///< runs at each sync and close
  std::vector<std::string> temporarySweeps;  ///< each removal of abandoned temporaries asked
  std::map<std::string, int> openTables;     ///< tables this run has open, and how often
};

/// The fake platform's file system: the results folder is a disk of its own, every other
/// root lies on the data drives' disk.
class FakeRoots : public Files {
 public:
  FakeRoots(FakeFiles& drives, FakeFiles& results) : drives_(drives), results_(results) {}
  bool hasDirectory(FileRoot root) override { return on(root).hasDirectory(root); }
  std::string whereIs(FileRoot root, const std::string& path) override {
    return on(root).whereIs(root, path);
  }
  std::unique_ptr<OutputFile> open(const FileLocation& file, OpenMode mode,
                                   FileLock lock) override {
    return on(file.root).open(file, mode, lock);
  }
  std::string readAll(const FileLocation& file) override { return on(file.root).readAll(file); }
  std::unique_ptr<InputFile> openRead(const FileLocation& file) override {
    return on(file.root).openRead(file);
  }
  std::unique_ptr<SharedTable> openTable(const FileLocation& file, std::string_view header,
                                         const FileLocation& aside) override {
    return on(file.root).openTable(file, header, aside);
  }
  void removeAbandonedTemporaries(FileRoot root, std::string_view prefix,
                                  std::string_view suffix) override {
    on(root).removeAbandonedTemporaries(root, prefix, suffix);
  }

 private:
  FakeFiles& on(FileRoot root) { return root == FileRoot::Results ? results_ : drives_; }
  FakeFiles& drives_;
  FakeFiles& results_;
};

class FakeTone : public Tone {
 public:
  void sound(float, float) override { ++sounds; }
  int sounds = 0;
};

/// A pause on the fake clock; a key press scheduled while it runs ends it early. Presses
/// due when it begins were typed before it: they are delivered but do not end it.
class FakePause : public Pause {
 public:
  FakePause(FakeClock& clock, FakeKeySource& keys) : clock_(clock), keys_(keys) {}
  void wait(double seconds) override;
  std::vector<double> waits;
  std::vector<double> lasted;    ///< the time each pause took on the clock
  std::function<void()> onWait;  ///< runs when a pause begins, before any time passes

 private:
  FakeClock& clock_;
  FakeKeySource& keys_;
};

/// A wall clock that stands still: 2026-12-24T06:10:51+01:00 unless a test moves it.
class FakeWallClock : public WallClock {
 public:
  LocalTime now() override { return time; }
  LocalTime time{1798089051, 3600};
};

/// All fakes and a Run over them.
struct FakePlatform {
  FakePlatform();
  FakeClock clock;
  KeyEvents keys;
  FakeKeySource keySource{keys, clock};
  FakeConsole console;
  FakeSerialPort serial{clock, keySource};
  FakeFiles files;    ///< the current directory and drives A: and C:
  FakeFiles results;  ///< the results folder
  FakeRoots roots{files, results};
  FakeTone tone;
  FakePause pause{clock, keySource};
  FakeWallClock wallClock;
  PlatformSettings settings;
  Run run;
};

/// Configuration answers for the dialog: the eight lines.
std::deque<std::string> dialogAnswers(const std::string& type, const std::string& seconds,
                                      const std::string& baudSteps, const std::string& checksum,
                                      const std::string& file = "",
                                      const std::string& overwrite = "y");

}  // namespace cadence::testing
