/*
 * Plays the platform's services in memory against one shared clock, which moves only when
 * something waits on it or reads it. Key presses and module replies are stored as absolute times,
 * and a wait jumps the clock to the earliest of them, so a long run takes no real time. The serial
 * port and the pause both look at the key schedule and pump it when a press ends their wait. Files
 * are strings in a map that the handles change through a reference, so a FakeFiles must outlive
 * the files and tables opened from it. Failures are set beforehand by name or by count and come
 * out as FatalError.
 */
#include "fakes/fake_platform.h"

#include <algorithm>
#include <stdexcept>

#include "platform/errors.h"

namespace cadence::testing {

// ---- keys

void FakeKeySource::pump() {
  // Due presses leave the schedule before any is delivered, so pumping twice at one time presses
  // nothing twice. They go out in the order they were scheduled, and a press without a function
  // key is dropped silently.
  auto due = [this](const auto& p) { return p.first <= clock_.time; };
  std::vector<std::pair<double, std::optional<FunctionKey>>> now;
  std::copy_if(presses_.begin(), presses_.end(), std::back_inserter(now), due);
  presses_.erase(std::remove_if(presses_.begin(), presses_.end(), due), presses_.end());
  for (const auto& press : now)
    if (press.second) keys_.press(*press.second);
}

void FakeKeySource::pressAt(double delay, FunctionKey key) {
  // Stored as an absolute time: with the clock at 1000, a delay of 2 falls due at 1002 however the
  // clock gets there.
  presses_.emplace_back(clock_.time + delay, key);
}

void FakeKeySource::pressOtherKeyAt(double delay) {
  presses_.emplace_back(clock_.time + delay, std::nullopt);
}

std::optional<double> FakeKeySource::nextPress() const {
  // The schedule is kept in the order of the calls, not of time, so the whole list is searched.
  std::optional<double> next;
  for (const auto& p : presses_)
    if (!next || p.first < *next) next = p.first;
  return next;
}

// ---- console

void FakeConsole::write(std::string_view text) {
  transcript += text;
  // As a terminal shows it: a line end moves to the next line, any other byte outside
  // printable ASCII takes its column as '?'.
  std::string shown = printableOnly(text);
  // Putting the line ends back by index relies on printableOnly giving one character for each
  // byte.
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') shown[i] = '\n';
  screen_.write(shown);
  if (onWrite) onWrite(text);
}

void FakeConsole::clearText() {
  ++clears;
  transcript += "[CLEAR]";
  screen_.clearText();
}

void FakeConsole::placeCursor(int row, int column) {
  transcript += "[AT " + std::to_string(row) + "," + std::to_string(column) + "]";
  screen_.placeCursor(row, column);
}

bool FakeConsole::readLine(std::string& line) {
  // Running out of answers reads as the end of input and leaves the caller's line as it was.
  if (answers.empty()) return false;
  line = answers.front();
  answers.pop_front();
  if (onAnswer) onAnswer();
  // The echo a terminal would add; it passes through write, so it reaches the transcript, the
  // screen and onWrite.
  write(line + "\n");
  return true;
}

std::string FakeConsole::screenText() const {
  std::string out;
  for (int r = 1; r <= 25; ++r) out += std::to_string(r) + ": " + row(r) + "\n";
  return out;
}

// ---- serial port

std::optional<std::string> politeModule(const std::string& command, unsigned) {
  // The address is taken from the second and third characters, so a shorter command gets silence.
  // "#00" gives address "00" and the reading, "$01M" gives "01" and a bare acknowledgement.
  if (command.size() < 3) return std::nullopt;
  const std::string address = command.substr(1, 2);
  if (address == "01") return std::string(">\r");
  if (address != "00") return std::nullopt;
  switch (command[0]) {
    case '%': return std::string("!00\r");
    case '$': return std::string("!00AB12\r");
    case '#': return std::string(">+1.234\r");
    default: return std::string("?00\r");
  }
}

void FakeSerialPort::open(const LineSettings& settings) {
  // Thrown before anything changes, so a failed open is not counted and keeps the earlier
  // settings.
  if (failOpen) throw FatalError(*failOpen, settings.device);
  settings_ = settings;
  facts.baudReadBack = settings.baud;  // a driver that takes every rate it is given
  open_ = true;
  incoming_.clear();
  partial_.clear();
  ++opens;
}

void FakeSerialPort::close() {
  open_ = false;
  incoming_.clear();
  partial_.clear();
}

void FakeSerialPort::write(std::string_view bytes) {
  if (!open_) throw std::logic_error("write to a closed port");
  // A command ends at its CR and may be spread over several writes; partial_ keeps the beginning
  // until then.
  for (char c : bytes) {
    if (c != '\r') {
      partial_ += c;
      continue;
    }
    sent.push_back({partial_, settings_.baud, settings_.device});
    if (auto reply = module(partial_, settings_.baud)) {
      incoming_ += *reply;
      // One time serves the whole input buffer: a second command sent before the first reply is
      // due delays both replies.
      replyAt_ = clock_.time + secondsPerExchange;
    }
    partial_.clear();
  }
}

SerialPort::Woken FakeSerialPort::wait(double timeout) {
  // 1e18 stands for "never"; a negative timeout sets no limit.
  const double limit = timeout < 0 ? 1e18 : clock_.time + timeout;
  const double inputAt = incoming_.empty() ? 1e18 : std::max(replyAt_, clock_.time);
  const double keyAt = keys_.nextPress().value_or(1e18);
  const double next = std::min({limit, inputAt, keyAt});
  if (next >= 1e18) throw std::logic_error("the run waits for ever on a silent fake module");
  // An overdue key press may lie before the present, and the clock must not run backwards.
  clock_.time = std::max(clock_.time, next);
  // The exact comparison works because next is a copy of one of the three times. On a tie input
  // wins over a key, and a key over the timeout. From 1000 with a reply at 1000.05, a key at
  // 1000.1 and a timeout of 0.2, the clock stops at 1000.05 and the key stays scheduled.
  if (next == inputAt) return {Wake::Input};
  if (next == keyAt) {
    keys_.pump();
    return {Wake::Key};
  }
  return {Wake::Timeout};
}

std::size_t FakeSerialPort::read(char* buffer, std::size_t size) {
  // With hangUpAfter at 2, reads still work after two commands and fail once the third is sent.
  if (hangUpAfter && sent.size() > *hangUpAfter)
    throw FatalError("Device I/O error (line hung up)", settings_.device);
  if (incoming_.empty() || clock_.time < replyAt_) return 0;
  const std::size_t n = std::min(size, incoming_.size());
  incoming_.copy(buffer, n);
  incoming_.erase(0, n);
  return n;
}

// ---- files

namespace {

// In replace mode the bytes gather in pending_ and the old content stays visible until close; a
// file dropped without close changes nothing. In the other modes each write shows at once.
class FakeOutputFile : public OutputFile {
 public:
  FakeOutputFile(FakeFiles& files, std::string path, std::string place, bool replace)
      : files_(files), path_(std::move(path)), place_(std::move(place)), replace_(replace) {}
  void write(std::string_view bytes) override {
    std::string& content = replace_ ? pending_ : files_.files[path_];
    if (files_.spaceLeft && *files_.spaceLeft < bytes.size()) {
      // A disk that fills up takes what fits and fails on the rest.
      content += bytes.substr(0, *files_.spaceLeft);
      // With 10 bytes left, a write of 15 stores 10, leaves no space and throws without calling
      // onWrite.
      files_.spaceLeft = 0;
      throw FatalError("Disk full", place_);
    }
    if (files_.spaceLeft) *files_.spaceLeft -= bytes.size();
    content += bytes;
    if (files_.onWrite) files_.onWrite(path_);
  }
  void sync() override {
    files_.syncs.push_back(path_);
    if (files_.onSync) files_.onSync(path_);
  }
  void close() override {
    // Syncing first means that onSync still sees the old content of a replaced file, and an
    // exception from it keeps that content.
    sync();
    if (replace_) files_.files[path_] = pending_;
  }
  std::uint64_t length() override { return (replace_ ? pending_ : files_.files[path_]).size(); }
  void cutBack(std::uint64_t length) override {
    std::string& content = replace_ ? pending_ : files_.files[path_];
    // Without the test, resize would lengthen a shorter file with zero bytes.
    if (content.size() > length) content.resize(static_cast<std::size_t>(length));
  }

 private:
  FakeFiles& files_;
  std::string path_;
  std::string place_;
  bool replace_;
  std::string pending_;
};

}  // namespace

namespace {

// Current and Results give the same bare name; they stay apart because FakeRoots sends them to
// different FakeFiles.
std::string nameOf(const FileLocation& file) {
  switch (file.root) {
    case FileRoot::DriveA: return "a:" + file.path;
    case FileRoot::DriveC: return "c:" + file.path;
    case FileRoot::Current:
    case FileRoot::Results: break;
  }
  return file.path;
}

class FakeSharedTable : public SharedTable {
 public:
  FakeSharedTable(FakeFiles& files, std::string name, std::string place, std::string header)
      : files_(files),
        name_(std::move(name)),
        place_(std::move(place)),
        header_(std::move(header)) {
    ++files_.openTables[name_];
  }
  ~FakeSharedTable() override { --files_.openTables[name_]; }
  void append(std::string_view rows) override {
    // Must come before the open, which creates a missing file and would hide the removal. The flag
    // stays set afterwards.
    if (!files_.files.count(name_)) removed_ = true;
    // name_ already carries its drive prefix, and the Current root passes it on unchanged.
    auto file = files_.open({FileRoot::Current, name_, place_}, OpenMode::Append, FileLock::None);
    const std::uint64_t before = file->length();
    const std::string& now = files_.files[name_];
    std::string text = before == 0 ? header_ + std::string(rows) : std::string(rows);
    // Closes an unfinished last line, so that the new rows do not run on from it.
    if (before > 0 && now.back() != '\n') text = "\r\n" + text;
    try {
      file->write(text);
      file->close();
    } catch (const FatalError&) {
      // An append is all or nothing: if 8 of 20 bytes fit behind 100, the table goes back to 100
      // before the error passes on.
      file->cutBack(before);
      throw;
    }
  }
  void takeMoment(const std::function<void()>& take) override { take(); }
  bool movedAside() const override { return moved; }
  bool wasRemoved() override { return removed_ || !files_.files.count(name_); }
  bool moved = false;

 private:
  FakeFiles& files_;
  std::string name_;
  std::string place_;
  std::string header_;
  bool removed_ = false;
};

// A file in memory read in pieces; one named in failRead fails after half its bytes.
class FakeInputFile : public InputFile {
 public:
  FakeInputFile(std::string bytes, std::string failure, std::string place)
      : bytes_(std::move(bytes)), failure_(std::move(failure)), place_(std::move(place)) {}
  std::size_t read(char* buffer, std::size_t size) override {
    // With a failure set, a file of 10 bytes gives 5 and the next read throws; a file of one byte
    // throws at the first read.
    const std::size_t end = failure_.empty() ? bytes_.size() : bytes_.size() / 2;
    if (at_ >= end && !failure_.empty()) throw FatalError(failure_, place_);
    const std::size_t n = std::min(size, end - at_);
    bytes_.copy(buffer, n, at_);
    at_ += n;
    return n;
  }

 private:
  std::string bytes_;
  std::string failure_;
  std::string place_;
  std::size_t at_ = 0;
};

}  // namespace

std::unique_ptr<OutputFile> FakeFiles::open(const FileLocation& file, OpenMode mode,
                                            FileLock lock) {
  const std::string name = nameOf(file);
  // Noted before the checks, so refused opens count too, whereas locks gets an entry only on
  // success.
  opens.push_back(name);
  if (auto failure = failOpen.find(name); failure != failOpen.end())
    throw FatalError(failure->second, file.place);
  if (lock != FileLock::None && heldElsewhere.count(name))
    throw FatalError("File in use by another program", file.place);
  if (mode == OpenMode::CreateNew && files.count(name))
    throw FatalError("File already exists", file.place);
  if (mode == OpenMode::Create || mode == OpenMode::CreateNew) files[name].clear();
  // The lookup alone creates an empty file if there is none and leaves an existing one as it is.
  if (mode == OpenMode::Append) files[name];
  locks.emplace_back(name, lock);
  return std::make_unique<FakeOutputFile>(*this, name, file.place, mode == OpenMode::Replace);
}

std::unique_ptr<SharedTable> FakeFiles::openTable(const FileLocation& file, std::string_view header,
                                                  const FileLocation& aside) {
  const std::string name = nameOf(file);
  opens.push_back(name);
  if (auto failure = failOpen.find(name); failure != failOpen.end())
    throw FatalError(failure->second, file.place);
  std::string& text = files[name];
  std::string_view start = text;
  // A UTF-8 byte order mark before the header does not make the table a foreign one.
  if (start.starts_with("\xEF\xBB\xBF")) start.remove_prefix(3);
  bool moved = false;
  if (!text.empty() && !start.starts_with(header)) {
    const std::string asideName = nameOf(aside);
    // Checked before the move, so a refusal leaves both files untouched.
    if (files.count(asideName)) throw FatalError("File already exists", file.place);
    files[asideName] = std::move(text);
    // A moved-from string has no guaranteed content; clearing it makes sure the header is written
    // below.
    files[name].clear();
    moved = true;
  }
  if (files[name].empty()) files[name] = std::string(header);
  auto table = std::make_unique<FakeSharedTable>(*this, name, file.place, std::string(header));
  table->moved = moved;
  return table;
}

std::unique_ptr<InputFile> FakeFiles::openRead(const FileLocation& file) {
  const auto failure = failRead.find(nameOf(file));
  auto found = files.find(nameOf(file));
  if (found == files.end()) {
    // A missing file that is named in failRead throws at once instead of giving null.
    if (failure != failRead.end()) throw FatalError(failure->second, file.place);
    return nullptr;
  }
  return std::make_unique<FakeInputFile>(
      found->second, failure == failRead.end() ? std::string() : failure->second, file.place);
}

void FakeFiles::removeAbandonedTemporaries(FileRoot, std::string_view prefix,
                                           std::string_view suffix) {
  // Only the request is noted, as in "run*.tmp"; no file is removed.
  temporarySweeps.push_back(std::string(prefix) + "*" + std::string(suffix));
}

std::string FakeFiles::readAll(const FileLocation& file) {
  if (const auto failure = failRead.find(nameOf(file)); failure != failRead.end())
    throw FatalError(failure->second, file.place);
  auto found = files.find(nameOf(file));
  if (found == files.end()) throw FatalError("File not found", file.place);
  return found->second;
}

// ---- pause

void FakePause::wait(double seconds) {
  waits.push_back(seconds);
  if (onWait) onWait();
  const double start = clock_.time;
  const double deadline = start + seconds;
  keys_.pump();  // what was typed before the pause: latched, but it does not end it
  // The pump has taken the presses already due, so this one falls within the pause. From 1000 for
  // 2 seconds, a press at 1001.5 ends it with 1.5 in lasted; one exactly at the deadline counts as
  // well.
  if (auto press = keys_.nextPress(); press && *press <= deadline) {
    clock_.time = *press;
    keys_.pump();
  } else {
    clock_.time = deadline;
  }
  lasted.push_back(clock_.time - start);
}

// ---- the whole platform

FakePlatform::FakePlatform()
    : run(Services{console, keys, serial, roots, clock, tone, pause, wallClock, settings}) {
  keys.setSource(&keySource);
}

std::deque<std::string> dialogAnswers(const std::string& type, const std::string& seconds,
                                      const std::string& baudSteps, const std::string& checksum,
                                      const std::string& file, const std::string& overwrite) {
  // The dialog reads from the front, so this order is its question order and not that of the
  // parameters: file and overwrite come before seconds.
  return {type, "", "n", file, overwrite, seconds, baudSteps, checksum};
}

}  // namespace cadence::testing
