/*
 * Turns the names the program uses into a FileLocation (a root, a path beneath it and a name for
 * messages) and opens that through Files. Names that may carry a drive go through locate, names in
 * the results folder through result, and both check the name before a file is touched. Refusals
 * are thrown as FatalError with the place to show. The two helpers outside the class work on
 * strings alone, without looking at the disk.
 */
#include "drives/drives.h"

#include "platform/errors.h"

namespace cadence {

namespace {

bool isControl(char c) {
  // Where char is signed, a byte from 0x80 up would be negative and count as a control byte; the
  // cast keeps UTF-8 names usable.
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

// A name for messages: a control byte shows as '?'.
std::string printable(std::string text) {
  for (char& c : text)
    if (isControl(c)) c = '?';
  return text;
}

bool plainName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (const char c : name)
    if (c == '/' || c == '\\' || c == ':' || isControl(c)) return false;
  return true;
}

}  // namespace

std::string nameInAnyCase(const std::string& typed, const std::vector<std::string>& names) {
  const auto lower = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  for (const std::string& name : names) {
    // Equal lengths are settled first, so typed[i] stays in range in the loop below.
    if (name.size() != typed.size()) continue;
    bool same = true;
    for (std::size_t i = 0; same && i < name.size(); ++i) same = lower(name[i]) == lower(typed[i]);
    if (same) return name;
  }
  return "";
}

bool leavesItsDirectory(const std::string& path) {
  if (!path.empty() && path.front() == '/') return true;
  std::size_t at = 0;
  // Each round looks at one name between slashes. "a/../b" is refused at its second name, while
  // "a/..b" passes because only a name of exactly two dots counts. With end at the path's size,
  // the next start lies past it and the loop ends.
  while (at <= path.size()) {
    std::size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    if (end - at == 2 && path.compare(at, 2, "..") == 0) return true;
    at = end + 1;
  }
  return false;
}

FileLocation Drives::locate(const std::string& name, bool writing) {
  FileLocation where;
  // Made before any check, so that no message can carry a control byte to the screen.
  const std::string shown = printable(name);
  where.place = shown;
  for (const char c : name)
    if (isControl(c)) throw FatalError("Bad file name", shown);
  const auto colon = name.find(':');
  if (colon == std::string::npos) {
    // No drive: the current directory, the name used as given.
    where.path = name;
  } else {
    // A drive is one letter; anything else before a ':' names no drive at all.
    const char drive = name[0];
    const bool letter = (drive >= 'a' && drive <= 'z') || (drive >= 'A' && drive <= 'Z');
    // ":x" and "ab:x" fail on the colon's position, "1:x" on the letter, and "a:b:c" on the second
    // colon.
    if (colon != 1 || !letter || name.find(':', 2) != std::string::npos)
      throw FatalError("Bad file name", shown);
    if (drive == 'a' || drive == 'A') {
      where.root = FileRoot::DriveA;
    } else if (drive == 'c' || drive == 'C') {
      where.root = FileRoot::DriveC;
    } else {
      // Only A: and C: exist on this bench; any other drive letter is a drive without a disk.
      throw FatalError("Disk not ready", shown);
    }
    if (!files_.hasDirectory(where.root)) throw FatalError("Disk not ready", shown);
    // "a:\OUT\X.TXT" becomes "OUT/X.TXT", relative to the drive's root. The backslashes must be
    // turned before leavesItsDirectory runs, since it splits at '/' only and would miss the ".."
    // in "a:..\X".
    std::string path = name.substr(2);
    for (char& c : path)
      if (c == '\\') c = '/';
    while (!path.empty() && path.front() == '/') path.erase(0, 1);
    where.path = path;
    // Messages about a file that is written name it as the program knows it and, for a
    // drive, where it lies.
    if (writing) {
      const std::string real = files_.whereIs(where.root, path);
      if (!real.empty()) where.place = shown + " (" + printable(real) + ")";
    }
  }
  // Nothing is written outside the drive's directory (or the current directory).
  if (writing && leavesItsDirectory(where.path)) throw FatalError("Path not found", where.place);
  return where;
}

std::unique_ptr<OutputFile> Drives::open(const std::string& name, OpenMode mode, FileLock lock) {
  // Every mode counts as writing here, so a name that leads out of its directory is refused
  // whatever the mode.
  return files_.open(locate(name, true), mode, lock);
}

std::string Drives::readAll(const std::string& name) { return files_.readAll(locate(name, false)); }

FileLocation Drives::result(const std::string& name) {
  // The place is filled in before the name is checked, because the refusal below shows it.
  FileLocation where{FileRoot::Results, name, files_.whereIs(FileRoot::Results, name)};
  if (where.place.empty()) where.place = name;
  if (!plainName(name)) throw FatalError("Bad file name", where.place);
  return where;
}

std::unique_ptr<OutputFile> Drives::openResult(const std::string& name, OpenMode mode) {
  const FileLocation where = result(name);
  if (!files_.hasDirectory(FileRoot::Results)) throw FatalError("Disk not ready", where.place);
  return files_.open(where, mode, FileLock::None);
}

std::unique_ptr<SharedTable> Drives::openResultTable(const std::string& name,
                                                     std::string_view header,
                                                     const std::string& aside) {
  const FileLocation where = result(name);
  // Both names are checked before the table is opened, so a bad `aside` stops the call with
  // nothing moved.
  const FileLocation asideWhere = result(aside);
  if (!files_.hasDirectory(FileRoot::Results)) throw FatalError("Disk not ready", where.place);
  return files_.openTable(where, header, asideWhere);
}

std::unique_ptr<InputFile> Drives::readResult(const std::string& name) {
  const FileLocation where = result(name);
  // A missing results folder reads as a missing file, but a name that is not plain has already
  // thrown above.
  if (!files_.hasDirectory(FileRoot::Results)) return nullptr;
  return files_.openRead(where);
}

void Drives::removeAbandonedResults(std::string_view prefix, std::string_view suffix) {
  if (files_.hasDirectory(FileRoot::Results))
    files_.removeAbandonedTemporaries(FileRoot::Results, prefix, suffix);
}

}  // namespace cadence
