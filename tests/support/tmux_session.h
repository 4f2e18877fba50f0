#pragma once
// A program run in a detached 80x25 tmux session on a private server: send keys, read
// the screen as a person sees it, wait for text to appear.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cadence::testing {

class TmuxSession {
 public:
  /// The rows of the screen (at least 25), without trailing blanks; row n is element n - 1.
  using Screen = std::vector<std::string>;

  /// What the pane does once the command has ended.
  enum class AfterExit {
    Hold,   // nothing: the last screen stays as the program left it
    Shell,  // an interactive /bin/sh takes the terminal over, with the prompt kPrompt
  };
  static constexpr const char* kPrompt = "bench$ ";

  /// Starts `command` (run by /bin/sh in `directory`, with `environment` lines
  /// "NAME=value" exported) in a new session. When it ends, its exit status is recorded
  /// (exitStatus(), waitExit()) and the pane stays, so the last screen can still be read.
  /// The pane is 80x25 unless `columns` and `rows` say otherwise.
  TmuxSession(const std::string& command, const std::string& directory,
              const std::vector<std::string>& environment = {},
              AfterExit afterExit = AfterExit::Hold, int columns = 80, int rows = 25);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  /// Keys as tmux names them ("F10", "Enter", "C-c") or literal text with literal = true.
  void send(const std::string& keys, bool literal = false) const;
  /// Several keys in one go, so that they reach the program back to back.
  void send(const std::vector<std::string>& keys) const;
  /// Types a line and Enter.
  void typeLine(const std::string& text) const;
  Screen screen() const;
  /// The screen with row numbers, for failure messages.
  std::string screenText() const;
  static std::string numbered(const Screen& rows);
  /// Waits until the screen shows `text`; false after `seconds`.
  bool waitFor(const std::string& text, double seconds = 10) const;
  /// Waits until `ready` holds for the screen; that screen, or nothing after `seconds`.
  std::optional<Screen> waitUntil(const std::function<bool(const Screen&)>& ready,
                                  double seconds = 10) const;
  /// The command's exit status once it has ended, nothing while it runs.
  std::optional<int> exitStatus() const;
  /// Waits until the program has ended; returns its exit status, or -1 after `seconds`.
  int waitExit(double seconds = 30) const;
  /// Cursor row and column, from 1.
  std::pair<int, int> cursor() const;
  /// The rows (from 1) the pane scrolls, as the program set them with DECSTBM.
  std::pair<int, int> scrollRegion() const;
  /// The terminal device of the pane; what is written there shows as the program's output.
  std::string paneTty() const;
  /// Gives the window (and the program in it) another size, as a person dragging it does.
  void resize(int columns, int rows) const;

 private:
  std::string tmux(const std::string& args) const;
  std::string socket_;
  std::string privateDir_;  // the server's configuration and the exit status file
  std::string statusPath_;
};

/// The row (from 1) of the first screen row that contains `text`, 0 when none does.
int rowOf(const TmuxSession::Screen& screen, const std::string& text);
/// How many screen rows contain `text`.
int rowsWith(const TmuxSession::Screen& screen, const std::string& text);

}  // namespace cadence::testing
