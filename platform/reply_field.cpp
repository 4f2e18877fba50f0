#include "platform/reply_field.h"

#include <algorithm>

namespace cadence {

namespace {
constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kQuote = '"';
}  // namespace

void ReplyField::finish() {
  if (state_ == State::Plain) {
    while (!text_.empty() && text_.back() == ' ') text_.pop_back();
  }
  state_ = State::Complete;
}

std::size_t ReplyField::feed(const char* bytes, std::size_t size) {
  std::size_t i = 0;
  while (i < size && state_ != State::Complete) {
    if (state_ == State::Plain || state_ == State::Quoted) {
      // The text of a field comes in runs of ordinary bytes: take a run at once.
      const char close = state_ == State::Plain ? ',' : kQuote;
      const std::size_t end = std::min(size, i + (kMaxLength - text_.size()));
      std::size_t j = i;
      while (j < end && bytes[j] != kCr && bytes[j] != kLf && bytes[j] != '\0' && bytes[j] != close)
        ++j;
      if (j > i) {
        text_.append(bytes + i, j - i);
        afterLineFeed_ = false;
        i = j;
        if (text_.size() >= kMaxLength) finish();
        continue;
      }
    }
    const char c = bytes[i++];
    if (c == '\0') continue;
    if (c == kLf) {
      afterLineFeed_ = true;
      continue;
    }
    const bool crEnds = c == kCr && !afterLineFeed_;
    afterLineFeed_ = false;
    switch (state_) {
      case State::Leading:
        if (crEnds || c == ',') {
          finish();
        } else if (c == ' ' || c == '\t' || c == kCr) {
          // blanks before the field, or a CR right after a line feed
        } else if (c == kQuote) {
          state_ = State::Quoted;
        } else {
          state_ = State::Plain;
          text_ += c;
        }
        break;
      case State::Plain:
        if (crEnds || c == ',') {
          finish();
        } else if (c != kCr) {
          text_ += c;
        }
        break;
      case State::Quoted:
        if (c == kQuote) {
          state_ = State::AfterQuote;
        } else if (crEnds) {
          finish();
        } else if (c != kCr) {
          text_ += c;
        }
        break;
      case State::AfterQuote:
        // What stands between the closing quote and the field's end is dropped.
        if (crEnds || c == ',') finish();
        break;
      case State::Complete: break;
    }
    if (state_ != State::Complete && text_.size() >= kMaxLength) finish();
  }
  return i;
}

std::string ReplyField::take() {
  std::string out(text_);  // a copy: text_ keeps its room for the next field
  text_.clear();
  state_ = State::Leading;
  afterLineFeed_ = false;
  return out;
}

std::string ReplyField::takePartial() {
  if (state_ == State::Plain) finish();
  return take();
}

}  // namespace cadence
