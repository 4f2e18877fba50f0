// The files and the console text a run leaves, split the way the tests compare them: CR LF
// lines (the data, summary and configuration files), LF lines (the console of a tester
// without a terminal, the simulator's log), and the result lines among them.
#pragma once

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace cadence::testing {

/// Text of CR LF lines, split into its lines; `complete` is false when a byte follows the
/// last CR LF or a line holds a bare CR or LF.
struct CrLfLines {
  std::vector<std::string> lines;
  bool complete = true;
};

inline CrLfLines splitCrLfLines(const std::string& bytes) {
  CrLfLines text;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      text.lines.push_back(bytes.substr(start));
      text.complete = false;
      break;
    }
    std::string line = bytes.substr(start, end - start);
    if (line.find_first_of("\r\n") != std::string::npos) text.complete = false;
    text.lines.push_back(std::move(line));
    start = end + 2;
  }
  return text;
}

inline CrLfLines readCrLfLines(const std::string& path) { return splitCrLfLines(readFile(path)); }

/// Text split at line feeds.
inline std::vector<std::string> lfLines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream split(text);
  for (std::string line; std::getline(split, line);) lines.push_back(line);
  return lines;
}

inline std::vector<std::string> readLines(const std::string& path) {
  return lfLines(readFile(path));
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

/// The result lines of console text, leaving out a last line not yet ended.
inline std::vector<std::string> shownResultLines(const std::string& output) {
  return resultLines(lfLines(output.substr(0, output.rfind('\n') + 1)));
}

}  // namespace cadence::testing
