/*
 * Builds a single normalised string from argv, leaving out argv[0].
 */
#include "formats/command_line.h"

namespace cadence {

std::string commandLineText(int argc, const char* const* argv) {
  std::string text;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) text += ' ';
    text += argv[i];
  }
  const auto first = text.find_first_not_of(' ');
  // With only blanks or no arguments, first is npos and the whole text goes.
  text.erase(0, first == std::string::npos ? text.size() : first);
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

}  // namespace cadence
