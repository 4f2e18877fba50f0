#pragma once
// A program run in a detached 80x25 tmux session on a private server: send keys, read
// the screen as a person sees it, wait for text to appear.

#include <string>
#include <vector>

namespace cadence::testing {

class TmuxSession {
 public:
  /// Starts `command` (run by /bin/sh in `directory`, with `environment` lines
  /// "NAME=value" exported) in a new session. When it ends, its exit status is written to
  /// the file statusPath() and the pane stays so the last screen can still be read.
  TmuxSession(const std::string& command, const std::string& directory,
              const std::vector<std::string>& environment = {});
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  /// Keys as tmux names them ("F10", "Enter", "C-c") or literal text with literal = true.
  void send(const std::string& keys, bool literal = false);
  /// Types a line and Enter.
  void typeLine(const std::string& text);
  /// The 25 rows of the screen, without trailing blanks.
  std::vector<std::string> screen() const;
  std::string screenText() const;
  /// Waits until the screen shows `text`; false after `seconds`.
  bool waitFor(const std::string& text, double seconds = 10) const;
  /// Waits until the program has ended; returns its exit status, or -1 after `seconds`.
  int waitExit(double seconds = 30) const;
  /// Cursor row and column, from 1.
  std::pair<int, int> cursor() const;

  const std::string& statusPath() const { return statusPath_; }

 private:
  std::string tmux(const std::string& args) const;
  std::string socket_;
  std::string statusPath_;
};

}  // namespace cadence::testing
