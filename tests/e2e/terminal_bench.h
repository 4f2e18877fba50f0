#pragma once
// The test bench around the tester in a terminal: a private working directory, the module
// simulator on its pseudo-terminal, the tester in an 80x25 tmux session, and what the
// operator does there (answer the questions, tap a key to cut the pauses short, read the
// screen and the files afterwards).

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sim/sim_harness.h"
#include "support/temp_dir.h"
#include "support/tmux_session.h"

namespace cadence::testing {

using Screen = TmuxSession::Screen;

inline const std::string kTitle = "N7 Cadencemeter  Rev 2.6         KWorby 4/29/91 ";
inline const std::string kStatusLine = kTitle + std::string(15, ' ') + "Press F10 to QUIT";
inline const std::string kDurationLine =
    "Duration of sampling each command is  2  seconds per baud";
inline const std::string kColumnLine = "   Samples/Sec     Cmd type       Cmd sent ---- Reply";
inline const std::string kCanceled = "Run canceled by user!";
/// n7cdm.cfg as the default answers (below) leave it.
inline const std::string kSavedSettings = "\"50\",\"2\",\"c\",\"O\",2,1\r\n";

/// The eight answers of the setup dialog, as typed. The defaults give a short run: module
/// type 50, COM2, drive C:, n7cadenc, overwrite, 2-second windows, only 19200, and two passes.
struct Answers {
  std::string type = "50";
  std::string port;
  std::string floppy = "n";
  std::string name;
  std::string overwrite = "y";
  std::string seconds = "2";
  std::string steps = "1";
  std::string checksum = "n";
};

/// Lines of a file written with CR LF line ends.
inline std::vector<std::string> crlfLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

/// The blocks of a summary file, each starting at its title line.
inline std::vector<std::vector<std::string>> summaryBlocks(const std::string& text) {
  std::vector<std::vector<std::string>> blocks;
  for (const std::string& line : crlfLines(text)) {
    if (line == kTitle) blocks.emplace_back();
    if (!blocks.empty()) blocks.back().push_back(line);
  }
  return blocks;
}

/// With one baud step a summary line has one field, from column 20 to the end.
inline std::string onlyField(const std::string& summaryLine) {
  return summaryLine.size() > 19 ? summaryLine.substr(19) : "";
}

/// Taps the space bar every tenth of a second, as an operator does to skip the one-second
/// pauses of a baud-rate change. Each pause takes one key; the tester ignores the other taps.
class PauseSkipper {
 public:
  explicit PauseSkipper(const TmuxSession& session)
      : thread_([this, &session] {
          while (!stop_) {
            session.send(" ", true);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
          }
        }) {}
  ~PauseSkipper() { stop(); }
  PauseSkipper(const PauseSkipper&) = delete;
  PauseSkipper& operator=(const PauseSkipper&) = delete;

  void stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

/// A fresh bench for each test: working directory (also drive C:), simulator, tester.
struct TerminalBench : ::testing::Test {
  TempDir dir;
  std::string shellPrefix;  ///< shell words before the tester's command ("ulimit -f 2; exec ")
  std::string simLog = dir / "sim.log";
  std::unique_ptr<simtest::Simulator> sim;
  std::unique_ptr<TmuxSession> tester;

  /// Starts the simulator with `args` and a command log.
  void startSimulator(std::vector<std::string> args = {"--type", "50", "--instant"}) {
    args.push_back("--log");
    args.push_back(simLog);
    sim = std::make_unique<simtest::Simulator>(args);
  }

  /// Starts the tester with the command-line `arguments` in the working directory. COM2 is
  /// the simulator, drive C: the working directory, drive A: a directory that does not exist
  /// (a drive without a disk); `environment` adds or overrides settings.
  void startTester(const std::string& arguments = "",
                   TmuxSession::AfterExit afterExit = TmuxSession::AfterExit::Hold,
                   const std::vector<std::string>& environment = {}, int columns = 80,
                   int rows = 25) {
    std::string command = shellPrefix + CADENCE_BINARY_DIR "/cadencemeter";
    if (!arguments.empty()) command += " " + arguments;
    tester = std::make_unique<TmuxSession>(command, dir.path().string(),
                                           testerSettings(environment), afterExit, columns, rows);
  }

  /// The platform settings startTester() gives, with `environment` added.
  std::vector<std::string> testerSettings(const std::vector<std::string>& environment = {}) const {
    std::vector<std::string> settings = {"N7_DRIVE_A=" + (dir / "no-floppy"),
                                         "N7_DRIVE_C=" + dir.path().string()};
    if (sim) settings.push_back("N7_COM2=" + sim->port());
    settings.insert(settings.end(), environment.begin(), environment.end());
    return settings;
  }

  /// Answers each question once its prompt is on the screen.
  void answer(const Answers& a) {
    const std::pair<const char*, const std::string*> questions[] = {
        {"What type N7 module is to be tested", &a.type},
        {"What is the com port to use", &a.port},
        {"Write data to floppy (A:)", &a.floppy},
        {"Enter file name [n7cadenc]", &a.name},
        {"Write over any existing data file [Y]", &a.overwrite},
        {"How many seconds duration should be used [60]", &a.seconds},
        {"How many (starting down for 19200)", &a.steps},
        {"Do you want CHECKSUM ENABLED", &a.checksum},
    };
    for (const auto& [prompt, reply] : questions) {
      ASSERT_TRUE(tester->waitFor(prompt)) << "no prompt " << prompt << "\n"
                                           << tester->screenText();
      tester->typeLine(*reply);
    }
  }

  /// Waits for `text` on the screen; the screen is shown when it does not come.
  void expectScreenShows(const std::string& text, double seconds = 15) {
    EXPECT_TRUE(tester->waitFor(text, seconds)) << "waited for " << text << "\n"
                                                << tester->screenText();
  }

  /// Commands the simulator received, one log line each ("time<TAB>rate<TAB>command...").
  std::vector<std::string> simCommands() const { return simtest::readLines(simLog); }

  std::string file(const std::string& name) const { return readFile(dir / name); }
  bool exists(const std::string& name) const { return std::filesystem::exists(dir / name); }
};

/// Checks, in the shell that takes the terminal over after the tester ended, that the
/// terminal is as the shell needs it: the prompt comes below everything the tester left (the
/// status line, when `statusShown`), typed characters echo, the keyboard is back in line
/// mode, and the whole screen scrolls again (a scrolling region left set would keep a
/// status line on screen and make the lines below the region overwrite each other).
inline void expectTerminalRestored(const TmuxSession& shell, bool statusShown) {
  const auto prompt = shell.waitUntil([](const Screen& rows) {
    for (const std::string& row : rows)
      if (row == "bench$") return true;
    return false;
  });
  ASSERT_TRUE(prompt) << "no shell prompt\n" << shell.screenText();
  const int promptRow = rowOf(*prompt, "bench$");
  if (statusShown) {
    const int statusRow = rowOf(*prompt, "Press F10 to QUIT");
    ASSERT_NE(statusRow, 0) << TmuxSession::numbered(*prompt);
    EXPECT_GT(promptRow, statusRow) << TmuxSession::numbered(*prompt);
  }

  shell.send("echo typed-back", true);
  EXPECT_TRUE(shell.waitFor("bench$ echo typed-back", 5)) << "typed characters do not echo\n"
                                                          << shell.screenText();
  shell.send("Enter");
  EXPECT_TRUE(shell.waitUntil(
      [](const Screen& rows) {
        for (const std::string& row : rows)
          if (row == "typed-back") return true;
        return false;
      },
      5))
      << shell.screenText();

  shell.typeLine("echo MODE: $(stty -a | tr ' ;' '\\n\\n' | grep -E '^-?(icanon|echo)$')");
  EXPECT_TRUE(shell.waitFor("MODE: icanon echo", 5)) << "keyboard not back in line mode with echo\n"
                                                     << shell.screenText();

  shell.typeLine("seq 101 130");
  const auto scrolled = shell.waitUntil(
      [](const Screen& rows) { return rows[23] == "130" && rows[24] == "bench$"; }, 5);
  ASSERT_TRUE(scrolled) << "the shell's lines do not scroll the whole screen\n"
                        << shell.screenText();
  for (int row = 1; row <= 24; ++row)
    EXPECT_EQ((*scrolled)[static_cast<std::size_t>(row - 1)], std::to_string(106 + row))
        << TmuxSession::numbered(*scrolled);
}

}  // namespace cadence::testing
