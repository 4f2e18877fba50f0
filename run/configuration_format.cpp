#include "run/configuration_format.h"

#include "formats/number_format.h"

namespace cadence {

namespace {

constexpr char kEndOfFile = 0x1A;

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// Reads fields one after the other from the text of a configuration file.
class FieldReader {
 public:
  explicit FieldReader(const std::string& text) : text_(text.substr(0, text.find(kEndOfFile))) {}

  bool text(std::string& out) {
    skip(" ");
    if (at_ >= text_.size()) return false;
    if (text_[at_] == '"') {
      const std::size_t close = text_.find('"', at_ + 1);
      if (close == std::string::npos) {
        out = text_.substr(at_ + 1);
        at_ = text_.size();
        return true;
      }
      out = text_.substr(at_ + 1, close - at_ - 1);
      at_ = close + 1;
      toDelimiter();
      return true;
    }
    const std::size_t end = text_.find_first_of(",\r\n", at_);
    out = text_.substr(at_, end == std::string::npos ? std::string::npos : end - at_);
    while (!out.empty() && out.back() == ' ') out.pop_back();
    at_ = end == std::string::npos ? text_.size() : end;
    consumeDelimiter();
    return true;
  }

  // A number field ends at a blank, a comma or a line end; one that does not begin with a
  // number (an empty one too, at a comma or a line end) reads as 0. Only the end of the
  // text before the field begins is missing input.
  bool number(float& out) {
    skip(" ");
    if (at_ >= text_.size()) return false;
    std::size_t end = text_.find_first_of(" ,\r\n", at_);
    if (end == std::string::npos) end = text_.size();
    const std::string field = text_.substr(at_, end - at_);
    out = 0;
    readNumber(field, 0, out);
    at_ = end;
    skip(" ");
    consumeDelimiter();
    return true;
  }

 private:
  void skip(const char* blanks) {
    while (at_ < text_.size() &&
           std::char_traits<char>::find(blanks, std::char_traits<char>::length(blanks), text_[at_]))
      ++at_;
  }
  // Drops what follows a closing quote up to the field's end.
  void toDelimiter() {
    const std::size_t end = text_.find_first_of(",\r\n", at_);
    at_ = end == std::string::npos ? text_.size() : end;
    consumeDelimiter();
  }
  // A comma, or a line end (CR, CR LF or LF), ends the field.
  void consumeDelimiter() {
    if (at_ >= text_.size()) return;
    if (text_[at_] == ',') {
      ++at_;
    } else if (text_[at_] == '\r') {
      ++at_;
      if (at_ < text_.size() && text_[at_] == '\n') ++at_;
    } else if (text_[at_] == '\n') {
      ++at_;
    }
  }

  std::string text_;
  std::size_t at_ = 0;
};

}  // namespace

std::string formatConfiguration(const RunSettings& f) {
  return quoted(f.moduleType) + "," + quoted(f.portName.substr(0, 1)) + "," +
         quoted(f.dataDrive.substr(0, 1)) + "," + quoted(f.dataFileMode) + "," +
         compactNumber(f.windowSeconds) + "," + compactNumber(f.baudSteps);
}

bool parseConfiguration(const std::string& text, RunSettings& f) {
  FieldReader in(text);
  return in.text(f.moduleType) && in.text(f.portName) && in.text(f.dataDrive) &&
         in.text(f.dataFileMode) && in.number(f.windowSeconds) && in.number(f.baudSteps);
}

}  // namespace cadence
