#include "channels/reply_field.h"

#include <algorithm>
#include <array>

namespace cadence {

namespace {
constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kQuote = '"';
constexpr char kMark = '\xFF';  // begins every receive-error marker, and a doubled 0xFF

// What each byte is to the field, as bits: it ends a run of text in a plain field, in a
// quoted one; it is something other than text before the field begins.
constexpr unsigned char kEndsPlain = 1;
constexpr unsigned char kEndsQuoted = 2;
constexpr unsigned char kNotTextBefore = 4;
constexpr std::array<unsigned char, 256> kByteClass = [] {
  std::array<unsigned char, 256> classes{};
  for (const char c : {kCr, kLf, '\0', kMark}) classes[static_cast<unsigned char>(c)] = 7;
  classes[','] = kEndsPlain | kNotTextBefore;
  classes[kQuote] = kEndsQuoted | kNotTextBefore;
  classes[' '] = classes['\t'] = kNotTextBefore;
  return classes;
}();

unsigned char byteAt(const char* bytes, std::size_t i) {
  return static_cast<unsigned char>(bytes[i]);
}

}  // namespace

void ReplyField::finish() {
  if (state_ == State::Plain) {
    while (!text_.empty() && text_.back() == ' ') text_.pop_back();
  }
  state_ = State::Complete;
}

void ReplyField::finishCut() {
  cut_ = true;
  finish();
}

void ReplyField::takeLiteral(char c) {
  afterLineFeed_ = false;
  if (state_ == State::Leading) state_ = State::Plain;
  if (state_ == State::Plain || state_ == State::Quoted) text_ += c;
  if (text_.size() >= kMaxLength) finishCut();
}

std::size_t ReplyField::feed(const char* bytes, std::size_t size) {
  std::size_t i = 0;
  while (i < size && state_ != State::Complete && lineError_ == LineError::None) {
    if (marker_ != Marker::None) {
      // The bytes after a 0xFF: another 0xFF is the data byte itself, 0x00 begins an error.
      const char c = bytes[i++];
      if (marker_ == Marker::AfterFF00) {
        marker_ = Marker::None;
        lineError_ = c == '\0' ? LineError::Break : LineError::FrameOrParity;
      } else if (c == '\0') {
        marker_ = Marker::AfterFF00;
      } else {
        // 0xFF 0xFF; anything else after a lone 0xFF (no marking port) is taken as it came.
        marker_ = Marker::None;
        takeLiteral(kMark);
        if (c != kMark) --i;
      }
      continue;
    }
    // A byte of text begins a plain field; the run below takes it with the rest.
    if (state_ == State::Leading && (kByteClass[byteAt(bytes, i)] & kNotTextBefore) == 0)
      state_ = State::Plain;
    if (state_ == State::Plain || state_ == State::Quoted) {
      // The text of a field comes in runs of ordinary bytes: take a run at once.
      const unsigned char ends = state_ == State::Plain ? kEndsPlain : kEndsQuoted;
      const std::size_t end = std::min(size, i + (kMaxLength - text_.size()));
      std::size_t j = i;
      while (j < end && (kByteClass[byteAt(bytes, j)] & ends) == 0) ++j;
      if (j > i) {
        text_.append(bytes + i, j - i);
        afterLineFeed_ = false;
        i = j;
        if (text_.size() >= kMaxLength) finishCut();
        continue;
      }
    }
    const char c = bytes[i++];
    if (c == kMark) {
      // Whatever the marker turns out to be, the field is no longer fresh: a usual-reply
      // look at the next read must not take the rest of it for a reply.
      if (state_ == State::Leading) state_ = State::Plain;
      marker_ = Marker::AfterFF;
      continue;
    }
    if (c == '\0') continue;
    if (c == kLf) {
      afterLineFeed_ = true;
      continue;
    }
    const bool crEnds = c == kCr && !afterLineFeed_;
    afterLineFeed_ = false;
    switch (state_) {
      case State::Leading:
        // Text does not come here: it began a plain field above. Blanks before the field
        // and a CR right after a line feed are skipped.
        if (crEnds || c == ',') {
          finish();
        } else if (c == kQuote) {
          state_ = State::Quoted;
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
    if (state_ != State::Complete && text_.size() >= kMaxLength) finishCut();
  }
  return i;
}

ReplyField::ReplyField() { text_.reserve(kMaxLength); }

void ReplyField::take(std::string& into) {
  // A swap of buffers. The field keeps room for its longest text, so after the first take
  // `into` has such room of its own too, and from then on no take copies or allocates:
  // the two strings only trade their buffers.
  into.swap(text_);
  text_.clear();
  if (text_.capacity() < kMaxLength) text_.reserve(kMaxLength);
  state_ = State::Leading;
  afterLineFeed_ = false;
  cut_ = false;
}

void ReplyField::takePartial(std::string& into) {
  if (state_ == State::Plain) finish();
  take(into);
  marker_ = Marker::None;
}

void ReplyField::reset() {
  text_.clear();
  state_ = State::Leading;
  afterLineFeed_ = false;
  cut_ = false;
  marker_ = Marker::None;
  lineError_ = LineError::None;
}

}  // namespace cadence
