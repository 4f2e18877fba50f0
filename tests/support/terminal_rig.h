#pragma once
// The run rig with the tester in a terminal: the tester in an 80x25 tmux session, and what
// the operator does there (answer the questions, tap a key to cut the pauses short, read the
// screen and the files afterwards).

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/run_rig.h"
#include "support/tmux_session.h"

namespace cadence::testing {

using Screen = TmuxSession::Screen;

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

/// A fresh rig for each test: working directory (also drive C:), simulator, tester.
struct TerminalRig : ::testing::Test, Rig {
  std::string shellPrefix;  ///< shell words before the tester's command ("ulimit -f 2; exec ")
  std::unique_ptr<TmuxSession> tester;

  /// Starts the tester with the command-line `arguments` in the working directory, with the
  /// rig's settings; `environment` adds or overrides settings.
  void startTester(const std::string& arguments = "",
                   TmuxSession::AfterExit afterExit = TmuxSession::AfterExit::Hold,
                   const std::vector<std::string>& environment = {}, int columns = 80,
                   int rows = 25) {
    std::string command = shellPrefix + testerPath();
    if (!arguments.empty()) command += " " + arguments;
    tester = std::make_unique<TmuxSession>(command, dir().path().string(), exported(environment),
                                           afterExit, columns, rows);
  }

  /// The rig's settings as "NAME=value" lines, with `environment` added.
  std::vector<std::string> exported(const std::vector<std::string>& environment = {}) const {
    std::vector<std::string> settings;
    for (const auto& [name, value] : testerSettings()) settings.push_back(name + "=" + value);
    settings.insert(settings.end(), environment.begin(), environment.end());
    return settings;
  }

  /// Answers each question once its prompt is on the screen.
  void answer(const Answers& answers) {
    for (const auto& [prompt, reply] : answers.byPrompt()) {
      ASSERT_TRUE(tester->waitFor(std::string(prompt))) << "no prompt " << prompt << "\n"
                                                        << tester->screenText();
      tester->typeLine(reply);
    }
  }

  /// Waits for `text` on the screen; the screen is shown when it does not come.
  void expectScreenShows(const std::string& text, double seconds = 15) {
    EXPECT_TRUE(tester->waitFor(text, seconds)) << "waited for " << text << "\n"
                                                << tester->screenText();
  }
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
