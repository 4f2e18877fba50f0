#include "support/tmux_session.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <unistd.h>

namespace cadence::testing {

namespace {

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
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) throw std::runtime_error("popen failed: " + command);
  std::string out;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0) out.append(buffer, n);
  return out;
}

int counter = 0;

}  // namespace

TmuxSession::TmuxSession(const std::string& command, const std::string& directory,
                         const std::vector<std::string>& environment) {
  socket_ = "cadence-test-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
  statusPath_ = directory + "/.exit-status-" + std::to_string(counter);
  std::string script = "cd " + quote(directory) + "; ";
  for (const std::string& variable : environment) script += "export " + quote(variable) + "; ";
  script += command + "; echo $? > " + quote(statusPath_) + "; sleep 600";
  tmux("-f /dev/null new-session -d -x 80 -y 25 -s main " + quote(script));
  tmux("set-option -g status off");
  tmux("resize-window -t main -x 80 -y 25 2>/dev/null || true");
}

TmuxSession::~TmuxSession() { tmux("kill-server 2>/dev/null || true"); }

std::string TmuxSession::tmux(const std::string& args) const {
  return runCommand("tmux -L " + socket_ + " " + args + " 2>&1");
}

void TmuxSession::send(const std::string& keys, bool literal) {
  tmux("send-keys -t main " + std::string(literal ? "-l " : "") + quote(keys));
}

void TmuxSession::typeLine(const std::string& text) {
  if (!text.empty()) send(text, true);
  send("Enter");
}

std::vector<std::string> TmuxSession::screen() const {
  std::istringstream text(tmux("capture-pane -p -t main"));
  std::vector<std::string> rows;
  std::string row;
  while (std::getline(text, row)) {
    while (!row.empty() && row.back() == ' ') row.pop_back();
    rows.push_back(row);
  }
  rows.resize(25);
  return rows;
}

std::string TmuxSession::screenText() const {
  std::string out;
  int n = 0;
  for (const std::string& row : screen()) out += std::to_string(++n) + ": " + row + "\n";
  return out;
}

bool TmuxSession::waitFor(const std::string& text, double seconds) const {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (screenText().find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

int TmuxSession::waitExit(double seconds) const {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    std::ifstream in(statusPath_);
    int status = -1;
    if (in >> status) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return -1;
}

std::pair<int, int> TmuxSession::cursor() const {
  std::istringstream text(tmux("display-message -p -t main '#{cursor_y} #{cursor_x}'"));
  int y = 0, x = 0;
  text >> y >> x;
  return {y + 1, x + 1};
}

}  // namespace cadence::testing
