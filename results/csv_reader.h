#pragma once
// RFC 4180 text read as a stream of records: a table of any length is read in pieces, and
// only the record under way is held. A byte-order mark at the start (as spreadsheets write
// "CSV UTF-8") is passed over.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace cadence {

/// One record of CSV text: its fields with the quotes taken off, and the line it starts on
/// (from 1).
struct CsvRecord {
  std::vector<std::string> fields;
  std::size_t line = 0;
};

/// Text in memory as a file to be read.
class TextInput : public InputFile {
 public:
  explicit TextInput(std::string_view text) : text_(text) {}
  std::size_t read(char* buffer, std::size_t size) override;

 private:
  std::string_view text_;
};

/// The records of a file, one at a time. A record ends at CR LF or at a lone LF outside
/// quotes; a last record without a line end is kept. A read that fails throws from next().
class CsvReader {
 public:
  explicit CsvReader(InputFile& input) : input_(input) {}

  /// The next record into `record`; false at the end of the text.
  bool next(CsvRecord& record);
  /// The text ended inside a quoted field (that last record is left out).
  bool unterminated() const { return unterminated_; }

 private:
  bool fill();

  InputFile& input_;
  std::string buffer_;
  std::size_t at_ = 0;
  std::size_t line_ = 1;
  bool started_ = false;  // the first piece has been read (and its mark passed over)
  bool ended_ = false;
  bool unterminated_ = false;
};

/// The records of RFC 4180 text (see CsvReader). `unterminated` is set when the text ends
/// inside a quoted field.
std::vector<CsvRecord> csvRecords(std::string_view text, bool* unterminated = nullptr);

}  // namespace cadence
