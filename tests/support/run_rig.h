// The rig for whole runs of the tester: a temporary directory that is the tester's working
// directory and drive C:, a simulator serving a pseudo-terminal (logging every command it
// receives) as COM2, the dialog's answers, and what the program shows and leaves behind.
// The tester runs on it with its console on pipes (a ChildProcess of testerOptions()) or in a
// real terminal (support/terminal_rig.h).
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "posix/posix_port_lock.h"
#include "support/child_process.h"
#include "support/run_files.h"
#include "support/simulator.h"
#include "support/temp_dir.h"

namespace cadence::testing {

/// The tester binary of this build.
inline std::string testerPath() { return CADENCE_BINARY_DIR "/cadencemeter"; }

/// What the program shows: its title (also the first line of its files), the status line
/// of the 80x25 screen, and the lines that tell how a run went.
inline const std::string kTitle = "N7 Cadencemeter  Rev 2.6         KWorby 4/29/91 ";
inline const std::string kStatusLine = kTitle + std::string(15, ' ') + "Press F10 to QUIT";
inline const std::string kDurationLine =
    "Duration of sampling each command is  2  seconds per baud";
inline const std::string kColumnLine = "   Samples/Sec     Cmd type       Cmd sent ---- Reply";
inline const std::string kCompleted = "Successful run completed!";
inline const std::string kCanceled = "Run canceled by user!";
inline const std::string kModuleFailure = "ERROR!! Module failure ... ABORTING";

/// The eight answers of the setup dialog, as typed. The defaults give a short run: module
/// type 50, the default port (COM2), drive C:, n7cadenc, overwrite, 2-second windows, only
/// 19200, and two passes (without checksums, then with).
struct Answers {
  std::string type = "50";
  std::string port;
  std::string floppy = "n";
  std::string name;
  std::string overwrite = "y";
  std::string seconds = "2";
  std::string steps = "1";
  std::string checksum = "n";

  /// The defaults, but one pass only, with checksums from its start.
  static Answers withChecksums() {
    Answers answers;
    answers.checksum = "y";
    return answers;
  }

  /// Each question (the start of its prompt) with its answer, in the dialog's order.
  std::vector<std::pair<std::string_view, std::string>> byPrompt() const {
    return {
        {"What type N7 module is to be tested", type},
        {"What is the com port to use", port},
        {"Write data to floppy (A:)", floppy},
        {"Enter file name [n7cadenc]", name},
        {"Write over any existing data file [Y]", overwrite},
        {"How many seconds duration should be used [60]", seconds},
        {"How many (starting down for 19200)", steps},
        {"Do you want CHECKSUM ENABLED", checksum},
    };
  }

  /// The answers as lines of input.
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    for (const auto& [prompt, answer] : byPrompt()) out.push_back(answer);
    return out;
  }
};

/// n7cdm.cfg as the default answers leave it, and the line a preset run reads: type 50,
/// COM2, drive C:, overwrite, 2-second windows, one baud step.
inline const std::string kDefaultConfiguration = "\"50\",\"2\",\"c\",\"O\",2,1\r\n";

/// The blocks of a summary file, each starting at its title line.
inline std::vector<std::vector<std::string>> summaryBlocks(const std::string& text) {
  std::vector<std::vector<std::string>> blocks;
  for (const std::string& line : splitCrLfLines(text).lines) {
    if (line == kTitle) blocks.emplace_back();
    if (!blocks.empty()) blocks.back().push_back(line);
  }
  return blocks;
}

class Rig {
 public:
  /// A rig without a simulator yet (startSimulator()).
  Rig() = default;
  /// Starts the simulator with `simulatorArgs`.
  explicit Rig(std::vector<std::string> simulatorArgs) { startSimulator(simulatorArgs); }

  /// Starts the simulator with `args` and its command log in the directory.
  void startSimulator(std::vector<std::string> args = {"--type", "50", "--instant"}) {
    args.push_back("--log");
    args.push_back(path("commands.log"));
    simulator_ = std::make_unique<Simulator>(args);
  }

  const TempDir& dir() const { return dir_; }
  std::string path(const std::string& name) const { return dir_ / name; }
  bool hasSimulator() const { return simulator_ != nullptr; }
  Simulator& simulator() {
    if (!simulator_) throw std::logic_error("no simulator started");
    return *simulator_;
  }
  const std::string& port() const {
    if (!simulator_) throw std::logic_error("no simulator started");
    return simulator_->port();
  }

  /// The tester's platform settings: COM2 the simulator (once started), drive C: the
  /// directory, drive A: a directory that does not exist (a drive without a disk).
  std::map<std::string, std::string> testerSettings() const {
    std::map<std::string, std::string> settings = {{"N7_DRIVE_A", path("no-floppy")},
                                                   {"N7_DRIVE_C", dir_.path().string()}};
    if (simulator_) settings["N7_COM2"] = simulator_->port();
    return settings;
  }

  /// The tester with `args`, its settings from testerSettings(), run in the directory.
  ProcessOptions testerOptions(std::vector<std::string> args = {}) const {
    return ProcessOptions{
        testerPath(), std::move(args), testerSettings(), dir_.path().string(), {}};
  }

  /// The commands the simulator received so far.
  std::vector<LoggedCommand> commandLog() const { return readCommandLog(path("commands.log")); }

  std::string dataFile() const { return path("n7cadenc.dat"); }
  std::string summaryFile() const { return path("n7cdm123.wk1"); }
  std::string configurationFile() const { return path("n7cdm.cfg"); }

  /// The contents of a file in the directory.
  std::string file(const std::string& name) const { return readFile(path(name)); }
  bool exists(const std::string& name) const { return std::filesystem::exists(path(name)); }

 private:
  TempDir dir_;
  std::unique_ptr<Simulator> simulator_;
};

/// A run killed with SIGKILL leaves its port's lock file behind; a later run would take it
/// over as stale, unless some other process happened to get the killed one's id by then.
/// The test that killed it removes it.
inline void removePortLock(const std::string& port) {
  std::error_code error;
  const std::string real = std::filesystem::canonical(port, error).string();
  if (error) return;
  for (const std::string& directory : PortLock::defaultDirectories())
    std::filesystem::remove(std::filesystem::path(directory) / PortLock::fileName(real), error);
}

/// A program that runs the tester with files of at most `blocks` times 512 bytes: a write
/// beyond fails as on a full disk (EFBIG, the signal ignored). /bin/sh counts
/// `ulimit -f` in blocks of 512 bytes.
inline std::vector<std::string> fileSizeLimitWrapper(int blocks) {
  return {"/bin/sh", "-c",
          "ulimit -f " + std::to_string(blocks) + "; trap \"\" XFSZ; exec \"$0\" \"$@\""};
}

/// The same as words in front of a shell command.
inline std::string fileSizeLimit(int blocks) {
  const std::vector<std::string> words = fileSizeLimitWrapper(blocks);
  return words[0] + " " + words[1] + " '" + words[2] + "' ";
}

/// A file of exactly `bytes` bytes of whole lines, to fill a limited disk up to its end.
inline std::string filler(std::size_t bytes) { return std::string(bytes - 2, 'x') + "\r\n"; }

/// Generous bounds: far beyond what a run takes, short of the test's own time limit.
inline constexpr Seconds kQuickEnd{15};
inline constexpr Seconds kRunEnd{150};

}  // namespace cadence::testing
