/*
 * Drives a private tmux server through the tmux command line: sending keys, capturing the screen
 * and querying the pane each run one shell command and use what it prints. The constructor
 * composes a script for the pane that enters the directory, exports the settings, runs the
 * program, records its exit status in a file and then keeps the pane open. Waiting is polling, of
 * either the captured screen or that status file. The object itself holds only the socket name and
 * two paths, all fixed at construction.
 */
#include "support/tmux_session.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace cadence::testing {

namespace {

constexpr std::chrono::milliseconds kPollInterval(20);

// Inside single quotes the shell interprets nothing. A quote in the text closes the string, adds
// an escaped quote and opens a new string, so it's becomes 'it'\''s'.
std::string quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

std::string runCommand(const std::string& command) {
  // The deleter closes the pipe and waits for the command on every way out. Its exit status is
  // dropped, so callers can judge only by the output.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) throw std::runtime_error("popen failed: " + command);
  std::string out;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0) out.append(buffer, n);
  return out;
}

// Tells apart the sessions of one process; the process id in the socket name tells apart test
// processes running at the same time.
int counter = 0;

}  // namespace

TmuxSession::TmuxSession(const std::string& command, const std::string& directory,
                         const std::vector<std::string>& environment, AfterExit afterExit,
                         int columns, int rows) {
  ++counter;
  socket_ = "cadence-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter);
  std::string pattern = (std::filesystem::temp_directory_path() / "cadence-tmux-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  privateDir_ = pattern;
  statusPath_ = privateDir_ + "/exit-status";

  // The status line is off before the first pane exists, so the pane has all 25 rows from
  // its first byte; a program that draws row 25 at once would otherwise find only 24.
  const std::string config = privateDir_ + "/tmux.conf";
  std::ofstream(config) << "set -g status off\n";

  std::string script = "cd " + quote(directory) + "; ";
  // Exports run in order, so a later entry with the same name overrides an earlier one.
  for (const std::string& variable : environment) script += "export " + quote(variable) + "; ";
  // The status goes to a new file that is then renamed, so a reader never sees half of it.
  script += command + "; echo $? > " + quote(statusPath_ + ".new") + "; mv " +
            quote(statusPath_ + ".new") + " " + quote(statusPath_) + "; ";
  script += afterExit == AfterExit::Shell ? "export PS1=" + quote(kPrompt) + "; exec /bin/sh -i"
                                          : std::string("exec sleep 600");
  // The script is quoted as a whole although its parts already are: the shell that starts tmux
  // strips the outer layer, and the pane's shell then reads the inner one.
  const std::string out =
      tmux("-f " + quote(config) + " new-session -d -x " + std::to_string(columns) + " -y " +
           std::to_string(rows) + " -s main " + quote(script));
  // A detached new-session prints nothing when it succeeds, and tmux() merges in the error stream,
  // so any output means failure.
  if (!out.empty()) throw std::runtime_error("tmux new-session: " + out);
}

TmuxSession::~TmuxSession() {
  // The server has to go before the directory, because the pane's script may still be writing its
  // status there.
  tmux("kill-server 2>/dev/null || true");
  std::error_code ignored;
  std::filesystem::remove_all(privateDir_, ignored);
}

std::string TmuxSession::tmux(const std::string& args) const {
  return runCommand("tmux -L " + socket_ + " " + args + " 2>&1");
}

// With -l, "Enter" would be typed as five letters; without it, tmux presses the key. The flag
// covers the whole command, which is why typeLine() needs two calls.
void TmuxSession::send(const std::string& keys, bool literal) const {
  tmux("send-keys -t main " + std::string(literal ? "-l " : "") + quote(keys));
}

void TmuxSession::send(const std::vector<std::string>& keys) const {
  std::string args = "send-keys -t main";
  for (const std::string& key : keys) args += " " + quote(key);
  tmux(args);
}

void TmuxSession::typeLine(const std::string& text) const {
  if (!text.empty()) send(text, true);
  send("Enter");
}

TmuxSession::Screen TmuxSession::screen() const {
  std::istringstream text(tmux("capture-pane -p -t main"));
  Screen rows;
  std::string row;
  while (std::getline(text, row)) {
    while (!row.empty() && row.back() == ' ') row.pop_back();
    rows.push_back(row);
  }
  // Callers index rows such as rows[24] without checking, so a short or failed capture is padded
  // with empty rows.
  if (rows.size() < 25) rows.resize(25);
  return rows;
}

std::string TmuxSession::numbered(const Screen& rows) {
  std::string out;
  int n = 0;
  for (const std::string& row : rows) out += std::to_string(++n) + ": " + row + "\n";
  return out;
}

std::string TmuxSession::screenText() const { return numbered(screen()); }

bool TmuxSession::waitFor(const std::string& text, double seconds) const {
  return waitUntil([&](const Screen& rows) { return rowOf(rows, text) != 0; }, seconds).has_value();
}

// The screen is examined before the clock, so even a zero timeout gets one look. The snapshot
// returned is the one that satisfied `ready`, so further checks on it cannot be upset by later
// drawing.
std::optional<TmuxSession::Screen> TmuxSession::waitUntil(
    const std::function<bool(const Screen&)>& ready, double seconds) const {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    Screen rows = screen();
    if (ready(rows)) return rows;
    if (std::chrono::steady_clock::now() >= end) return std::nullopt;
    std::this_thread::sleep_for(kPollInterval);
  }
}

// Until the script renames the file into place, opening it fails and the result is empty. A
// program killed by a signal shows the shell's value, 128 plus the signal number: 137 for SIGKILL.
std::optional<int> TmuxSession::exitStatus() const {
  std::ifstream in(statusPath_);
  int status = -1;
  if (in >> status) return status;
  return std::nullopt;
}

int TmuxSession::waitExit(double seconds) const {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    if (const auto status = exitStatus()) return *status;
    // -1 cannot be mistaken for a real status, since the shell reports 0 to 255.
    if (std::chrono::steady_clock::now() >= end) return -1;
    std::this_thread::sleep_for(kPollInterval);
  }
}

std::pair<int, int> TmuxSession::cursor() const {
  std::istringstream text(tmux("display-message -p -t main '#{cursor_y} #{cursor_x}'"));
  int y = 0, x = 0;
  text >> y >> x;
  // tmux counts from 0, so a reply of "3 9" becomes row 4, column 10.
  return {y + 1, x + 1};
}

std::pair<int, int> TmuxSession::scrollRegion() const {
  std::istringstream text(
      tmux("display-message -p -t main '#{scroll_region_upper} #{scroll_region_lower}'"));
  int upper = 0, lower = 0;
  text >> upper >> lower;
  // A region covering a whole 25-row pane is reported as "0 24" and returned as 1 and 25.
  return {upper + 1, lower + 1};
}

void TmuxSession::resize(int columns, int rows) const {
  tmux("resize-window -t main -x " + std::to_string(columns) + " -y " + std::to_string(rows));
}

std::string TmuxSession::paneTty() const {
  // The reply ends in a newline, which must go before the text can serve as a device path.
  std::string tty = tmux("display-message -p -t main '#{pane_tty}'");
  while (!tty.empty() && (tty.back() == '\n' || tty.back() == ' ')) tty.pop_back();
  return tty;
}

int rowOf(const TmuxSession::Screen& screen, const std::string& text) {
  for (std::size_t i = 0; i < screen.size(); ++i) {
    if (screen[i].find(text) != std::string::npos) return static_cast<int>(i) + 1;
  }
  return 0;
}

// Counts rows, not occurrences: a row containing the text twice adds one.
int rowsWith(const TmuxSession::Screen& screen, const std::string& text) {
  int n = 0;
  for (const std::string& row : screen) n += row.find(text) != std::string::npos ? 1 : 0;
  return n;
}

}  // namespace cadence::testing
