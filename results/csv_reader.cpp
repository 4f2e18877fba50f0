#include "results/csv_reader.h"

#include <algorithm>

namespace cadence {

namespace {

constexpr std::size_t kPiece = 64 * 1024;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

std::size_t TextInput::read(char* buffer, std::size_t size) {
  const std::size_t n = std::min(size, text_.size());
  text_.copy(buffer, n);
  text_.remove_prefix(n);
  return n;
}

// Keeps what is not yet read and adds the next piece; false at the end of the file.
bool CsvReader::fill() {
  if (ended_) return false;
  buffer_.erase(0, at_);
  at_ = 0;
  std::size_t n = 0;
  // Until a byte is in, the mark passed over, or the file ends.
  while (buffer_.empty() || !started_) {
    const std::size_t kept = buffer_.size();
    buffer_.resize(kept + kPiece);
    n = input_.read(buffer_.data() + kept, kPiece);
    buffer_.resize(kept + n);
    if (n == 0) ended_ = true;
    // The mark is looked for once the first three bytes are in, however they came.
    if (!started_ && (ended_ || buffer_.size() >= kByteOrderMark.size())) {
      started_ = true;
      if (std::string_view(buffer_).starts_with(kByteOrderMark))
        buffer_.erase(0, kByteOrderMark.size());
    }
    if (ended_) break;
  }
  return !buffer_.empty();
}

bool CsvReader::next(CsvRecord& record) {
  record.fields.clear();
  record.line = line_;
  std::string field;
  bool quoted = false;
  bool any = false;  // the record has a character, so the end of the text closes it
  for (;;) {
    if (at_ >= buffer_.size() && !fill()) break;
    const char c = buffer_[at_++];
    if (quoted) {
      if (c == '\n') ++line_;
      if (c != '"') {
        field += c;
        continue;
      }
      if (at_ >= buffer_.size()) fill();
      if (at_ < buffer_.size() && buffer_[at_] == '"') {
        field += '"';
        ++at_;
      } else {
        quoted = false;
      }
      continue;
    }
    if (c == '\r') {
      if (at_ >= buffer_.size()) fill();
      if (at_ < buffer_.size() && buffer_[at_] == '\n') {
        ++at_;
        ++line_;
        record.fields.push_back(std::move(field));
        return true;
      }
    } else if (c == '\n') {
      ++line_;
      record.fields.push_back(std::move(field));
      return true;
    }
    any = true;
    if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      record.fields.push_back(std::move(field));
      field.clear();
    } else {
      field += c;
    }
  }
  unterminated_ = quoted;
  if (!any || quoted) return false;
  record.fields.push_back(std::move(field));
  return true;
}

std::vector<CsvRecord> csvRecords(std::string_view text, bool* unterminated) {
  TextInput input(text);
  CsvReader reader(input);
  std::vector<CsvRecord> records;
  CsvRecord record;
  while (reader.next(record)) records.push_back(record);
  if (unterminated) *unterminated = reader.unterminated();
  return records;
}

}  // namespace cadence
