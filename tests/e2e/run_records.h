// What a run leaves behind, read the way the tests compare it: the simulator's command log
// (one line per command received: time, the port's rate, the command, the reply), the data
// file's CR LF lines and the result lines among them, and the module checksum.
#pragma once

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace cadence::e2e {

/// One command as the simulator received it.
struct LoggedCommand {
  double time = 0;
  unsigned baud = 0;
  std::string command;
  bool replied = false;
  std::string reply;
};

/// Undoes the log's escaping of control bytes and backslashes ("\x0D").
inline std::string unescapeLogText(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
      out.push_back(static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16)));
      i += 3;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

inline std::vector<LoggedCommand> readCommandLog(const std::string& path) {
  std::vector<LoggedCommand> log;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields;
    std::stringstream split(line);
    for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
    if (fields.size() != 4) continue;
    LoggedCommand c;
    c.time = std::stod(fields[0]);
    c.baud = static_cast<unsigned>(std::stoul(fields[1]));
    c.command = unescapeLogText(fields[2]);
    c.replied = fields[3] != "-";
    if (c.replied) c.reply = unescapeLogText(fields[3]);
    log.push_back(std::move(c));
  }
  return log;
}

/// Consecutive identical commands at one rate: a sampling window, or a single exchange.
struct CommandRun {
  unsigned baud = 0;
  std::string command;
  std::size_t count = 0;
};

inline std::vector<CommandRun> commandRuns(const std::vector<LoggedCommand>& log) {
  std::vector<CommandRun> runs;
  for (const LoggedCommand& c : log) {
    if (!runs.empty() && runs.back().baud == c.baud && runs.back().command == c.command) {
      ++runs.back().count;
    } else {
      runs.push_back({c.baud, c.command, 1});
    }
  }
  return runs;
}

/// The module checksum: the sum of the character codes modulo 256, two uppercase hex digits.
inline std::string checksum(const std::string& command) {
  unsigned sum = 0;
  for (char c : command) sum += static_cast<unsigned char>(c);
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02X", sum % 256);
  return hex;
}

/// A file of CR LF lines, split into its lines; `complete` is false when a byte follows
/// the last CR LF or a line holds a bare CR or LF.
struct CrLfLines {
  std::vector<std::string> lines;
  bool complete = true;
};

inline CrLfLines readCrLfLines(const std::string& path) {
  const std::string bytes = cadence::testing::readFile(path);
  CrLfLines file;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      file.lines.push_back(bytes.substr(start));
      file.complete = false;
      break;
    }
    std::string line = bytes.substr(start, end - start);
    if (line.find_first_of("\r\n") != std::string::npos) file.complete = false;
    file.lines.push_back(std::move(line));
    start = end + 2;
  }
  return file;
}

/// True for a result line: a rate ("###.#", or "%" and more digits), then the label.
inline bool isResultLine(const std::string& line) {
  static const std::regex kResult(R"(^ {5,8}%?[0-9]+\.[0-9] {9}\S.*)");
  return std::regex_match(line, kResult);
}

inline std::vector<std::string> resultLines(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const auto& line : lines)
    if (isResultLine(line)) out.push_back(line);
  return out;
}

/// The console text split at line feeds.
inline std::vector<std::string> outputLines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream split(text);
  for (std::string line; std::getline(split, line);) lines.push_back(line);
  return lines;
}

}  // namespace cadence::e2e
