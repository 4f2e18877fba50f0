#pragma once
// Cuts the bytes of a piped standard input into answer lines. A line ends at LF, with one
// CR before it dropped (CR LF and LF both end a line); at the end of the input a last line
// without its line end still counts, unless it is empty. A line is cut to the longest
// answer, and only that much of it is kept while it arrives, so a long input without line
// ends cannot fill the memory.

#include <cstddef>
#include <deque>
#include <string>

namespace cadence {

class LineSplitter {
 public:
  explicit LineSplitter(std::size_t longest) : longest_(longest) {}

  /// Takes the next bytes of the input, in pieces of any size.
  void feed(const char* bytes, std::size_t size);
  /// Takes the next complete line; false when no line is complete yet.
  bool take(std::string& line);
  /// At the end of the input: takes the next line, the last one without its line end
  /// included; false when none is left.
  bool takeAtEnd(std::string& line);

  /// Bytes kept of the line still under way (never more than the longest line).
  std::size_t held() const { return current_.size(); }

 private:
  void endLine();

  std::size_t longest_;
  std::deque<std::string> lines_;  // complete lines not taken yet
  std::string current_;            // the line under way, cut to longest_
  std::size_t length_ = 0;         // its bytes so far, those beyond longest_ included
  bool lastWasCr_ = false;         // its last byte so far is a CR
};

}  // namespace cadence
