#pragma once
// One reply field as it is read from the module port: leading blanks and tabs skipped,
// ended by CR or a comma (consumed, not stored), line feeds not stored and a CR right
// after a line feed not taken as the end, NUL bytes dropped, trailing blanks removed;
// a field that starts with a double quote yields the text between the quotes.

#include <cstddef>
#include <string>

namespace cadence {

class ReplyField {
 public:
  /// Longest field kept; a longer run of bytes without an end is cut into fields of this
  /// length, so a noisy line cannot grow memory without bound.
  static constexpr std::size_t kMaxLength = 255;

  ReplyField();

  /// Consumes bytes until the field is complete; returns how many were consumed.
  /// Bytes after the end are left for the next field.
  std::size_t feed(const char* bytes, std::size_t size);
  bool complete() const { return state_ == State::Complete; }
  /// True once the field itself has begun: a byte it keeps, a quote or its end. Leading
  /// blanks, tabs, line feeds and NULs (what a previous reply may leave behind) do not
  /// start it.
  bool started() const { return state_ != State::Leading; }
  /// The field's text; starts a new field.
  std::string take();
  /// The same into `into`, by swapping buffers: no copy, and both strings keep room for
  /// the longest field.
  void take(std::string& into);
  /// The text gathered so far (for a field cut short by a timeout); starts a new field.
  std::string takePartial();
  void takePartial(std::string& into);

 private:
  enum class State { Leading, Plain, Quoted, AfterQuote, Complete };
  void finish();

  State state_ = State::Leading;
  std::string text_;
  bool afterLineFeed_ = false;
};

}  // namespace cadence
