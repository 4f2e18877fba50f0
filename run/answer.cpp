/*
 * Reads one typed line as a text or a number and tells by the return value whether it was
 * accepted. After a closing quote or a number, skipBlanks() must reach the end of the line, or the
 * line is refused.
 */
#include "run/answer.h"

#include <cmath>

#include "formats/number_format.h"

namespace cadence {

namespace {

std::size_t skipBlanks(const std::string& line, std::size_t i) {
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  return i;
}

}  // namespace

bool parseTextAnswer(const std::string& line, std::string& answer) {
  std::size_t i = skipBlanks(line, 0);
  if (i < line.size() && line[i] == '"') {
    const std::size_t close = line.find('"', i + 1);
    // A quote left open takes the rest of the line, trailing blanks included.
    if (close == std::string::npos) {
      answer = line.substr(i + 1);
      return true;
    }
    // A refused line leaves the setting alone: a configuration write that falls
    // before the question is answered again must not store it.
    if (skipBlanks(line, close + 1) != line.size()) return false;
    answer = line.substr(i + 1, close - i - 1);
    return true;
  }
  const std::size_t comma = line.find(',', i);
  // A comma is accepted only inside quotes.
  if (comma != std::string::npos) return false;
  std::string text = line.substr(i);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
  answer = text;
  return true;
}

bool parseNumberAnswer(const std::string& line, float& answer) {
  const std::size_t start = skipBlanks(line, 0);
  if (start == line.size()) {
    answer = 0;
    return true;
  }
  float value = 0;
  const std::size_t used = readNumber(line, start, value);
  // Read into a local first, so a refused line leaves `answer` as it was.
  if (used == 0 || !std::isfinite(value)) return false;
  if (skipBlanks(line, start + used) != line.size()) return false;
  answer = value;
  return true;
}

}  // namespace cadence
