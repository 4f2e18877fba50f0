// One test bench: a temporary directory that is the tester's working directory and drive
// C:, a simulator serving a pseudo-terminal (logging every command it receives), and the
// tester pointed at it as COM2.
#pragma once

#include <string>
#include <vector>

#include "e2e/run_records.h"
#include "e2e/tester_process.h"
#include "sim/sim_harness.h"
#include "support/temp_dir.h"

namespace cadence::e2e {

/// The eight dialog answers for a run on COM2 with the data file on drive C:.
struct Answers {
  std::string moduleType = "50";
  std::string overwrite = "y";
  std::string seconds = "2";
  std::string baudSteps = "1";
  std::string checksum = "y";  ///< "y": one pass with checksums; anything else: two passes

  std::vector<std::string> lines() const {
    return {moduleType, "2", "n", "", overwrite, seconds, baudSteps, checksum};
  }
};

/// The configuration line of a preset run: type 50, COM2, drive C:, overwrite, 2-second
/// windows, one baud step.
inline const std::string kPresetLine = "\"50\",\"2\",\"c\",\"O\",2,1\r\n";

class Bench {
 public:
  /// Starts the simulator with `simulatorArgs` and its command log in the directory.
  explicit Bench(std::vector<std::string> simulatorArgs)
      : simulator_(withLog(simulatorArgs, dir_ / "commands.log")) {}

  const cadence::testing::TempDir& dir() const { return dir_; }
  std::string path(const std::string& name) const { return dir_ / name; }
  const std::string& port() const { return simulator_.port(); }
  simtest::Simulator& simulator() { return simulator_; }

  /// The tester's options: COM2 on the simulator, drive C: and the working directory here.
  TesterOptions tester(std::vector<std::string> args = {}) const {
    TesterOptions options;
    options.args = std::move(args);
    options.env = {{"N7_COM2", port()}, {"N7_DRIVE_C", dir_.path().string()}};
    options.directory = dir_.path().string();
    return options;
  }

  std::vector<LoggedCommand> commandLog() const { return readCommandLog(path("commands.log")); }
  std::string dataFile() const { return path("n7cadenc.dat"); }
  std::string summaryFile() const { return path("n7cdm123.wk1"); }
  std::string configurationFile() const { return path("n7cdm.cfg"); }

 private:
  static std::vector<std::string> withLog(std::vector<std::string> args, const std::string& log) {
    args.push_back("--log");
    args.push_back(log);
    return args;
  }

  cadence::testing::TempDir dir_;
  simtest::Simulator simulator_;
};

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

}  // namespace cadence::e2e
