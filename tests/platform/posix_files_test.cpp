/*
 * Runs file opening, writing, syncing, replacing and reading against a real temporary directory
 * and compares the bytes, permissions and error texts that result. The fixture maps drive C: to
 * that directory and drive A: to a subdirectory, so a test writes through a drive name and checks
 * through the host path. Several tests count the directory's entries to show that no temporary
 * file is left, so an extra file created in such a test changes the expected count.
 */
#include "platform/posix_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/errors.h"
#include "support/temp_dir.h"

namespace cadence {
namespace {

using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// Drive C: is the temp directory, drive A: a directory inside it.
struct PosixFilesTest : ::testing::Test {
  PosixFilesTest() {
    // This subdirectory is an entry of drive C: too, so it is one of the two in the counts below.
    std::filesystem::create_directory(dir / "floppy");
    PlatformSettings s;
    s.driveA = dir / "floppy";
    s.driveC = dir.path().string();
    files = std::make_unique<PosixFiles>(s);
  }

  // The close matters for Replace: without it the new content is dropped and the old file stays.
  void write(const std::string& path, OpenMode mode, const std::string& bytes) {
    auto file = files->open(path, mode, FileLock::None);
    file->write(bytes);
    file->close();
  }

  // Joins message and place as "message @ place", so one comparison checks both. Only
  // PlatformError is turned into text; another exception type escapes and fails the test.
  std::string messageOf(const std::function<void()>& action) {
    try {
      action();
    } catch (const PlatformError& e) {
      return std::string(e.what()) + " @ " + e.place();
    }
    return "no error";
  }

  // Declared before the adapter, so the directory exists first and is removed last.
  TempDir dir;
  std::unique_ptr<PosixFiles> files;
};

TEST_F(PosixFilesTest, CreateAppendAndReplaceWriteTheExactBytes) {
  const std::string path = dir / "data.dat";
  const std::string named = "c:data.dat";
  write(named, OpenMode::Create, "one\r\n");
  write(named, OpenMode::Append, "two\r\n");
  EXPECT_EQ(readFile(path), "one\r\ntwo\r\n");
  write(named, OpenMode::Create, "three\r\n");
  EXPECT_EQ(readFile(path), "three\r\n");
  write(named, OpenMode::Replace, "four\r\n");
  EXPECT_EQ(readFile(path), "four\r\n");
  // A replaced file gets the mode a created one gets, not a temporary file's 0600.
  write("c:created.dat", OpenMode::Create, "");
  // Compared with a freshly created file rather than a fixed mode, so the result does not depend
  // on the umask.
  EXPECT_EQ(std::filesystem::status(path).permissions(),
            std::filesystem::status(dir / "created.dat").permissions());
  std::filesystem::remove(dir / "created.dat");
  // Nothing of the replacement is left beside the file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            2);  // data.dat and floppy
}

TEST_F(PosixFilesTest, LargeOutputIsWrittenWhole) {
  std::string big;
  // Numbered lines make a lost or swapped piece visible. The loop stops at 20004 bytes, after the
  // line "3518".
  for (int i = 0; big.size() < 20000; ++i) big += std::to_string(i) + "\r\n";
  auto file = files->open("c:big.dat", OpenMode::Create, FileLock::None);
  // Seven bytes at a time cuts across the line ends; the last of the 2858 pieces holds only 5
  // bytes.
  for (std::size_t at = 0; at < big.size(); at += 7) file->write(big.substr(at, 7));
  // The file is read while still open, so the sync has to bring out everything written so far.
  file->sync();
  EXPECT_EQ(readFile(dir / "big.dat"), big);
  file->close();
}

TEST_F(PosixFilesTest, ReplaceKeepsTheOldFileUntilClose) {
  const std::string path = dir / "n7cdm.cfg";
  writeFile(path, "old");
  {
    auto file = files->open("c:n7cdm.cfg", OpenMode::Replace, FileLock::None);
    file->write("new");
    // For Replace a sync does not publish the new content under the target name; that waits for
    // close.
    file->sync();
    EXPECT_EQ(readFile(path), "old");
  }  // dropped without close(): the temporary file goes, the old file stays
  EXPECT_EQ(readFile(path), "old");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            2);
}

TEST_F(PosixFilesTest, DriveLettersResolveIntoTheirDirectories) {
  write("a:RUN1.DAT", OpenMode::Create, "A");
  write("A:\\RUN2.DAT", OpenMode::Create, "B");
  write("c:SUM.WK1", OpenMode::Create, "C");
  EXPECT_EQ(readFile(dir / "floppy/RUN1.DAT"), "A");
  EXPECT_EQ(readFile(dir / "floppy/RUN2.DAT"), "B");
  EXPECT_EQ(readFile(dir / "SUM.WK1"), "C");
  // The file was created as RUN1.DAT, so the lookup ignores case behind a drive letter as well.
  EXPECT_EQ(files->readAll("A:run1.dat"), "A");
}

TEST_F(PosixFilesTest, AMissingDriveIsNotReady) {
  std::filesystem::remove(dir / "floppy");
  EXPECT_EQ(messageOf([&] { files->open("a:RUN.DAT", OpenMode::Create, FileLock::None); }),
            "Disk not ready @ a:RUN.DAT");
  // Now the path exists but is no directory, which must give the same answer as a missing one.
  writeFile(dir / "floppy", "a file where the drive should be");
  EXPECT_EQ(messageOf([&] { files->readAll("A:X.CFG"); }), "Disk not ready @ A:X.CFG");
}

TEST_F(PosixFilesTest, ReadAllMatchesTheNameInAnyCase) {
  writeFile(dir / "n7cdm.cfg", "settings");
  EXPECT_EQ(files->readAll(dir / "n7cdm.cfg"), "settings");
  EXPECT_EQ(files->readAll(dir / "N7CDM.CFG"), "settings");
  EXPECT_EQ(messageOf([&] { files->readAll(dir / "OTHER.CFG"); }),
            "File not found @ " + (dir / "OTHER.CFG"));
  // A missing directory is reported just like a missing file.
  EXPECT_EQ(messageOf([&] { files->readAll(dir / "nodir/X.CFG"); }),
            "File not found @ " + (dir / "nodir/X.CFG"));
}

TEST_F(PosixFilesTest, OpenFailuresCarryTheStandardMessage) {
  // A failed open names the path as given and, in brackets, the host path it resolved to; readAll
  // gives only the first.
  EXPECT_EQ(messageOf([&] { files->open("c:nodir/RUN.DAT", OpenMode::Create, FileLock::None); }),
            "File not found @ c:nodir/RUN.DAT (" + (dir / "nodir/RUN.DAT") + ")");
  // A directory where a file is expected says so.
  std::filesystem::create_directory(dir / "run.dat");
  EXPECT_EQ(messageOf([&] { files->open("c:run.dat", OpenMode::Append, FileLock::None); }),
            "Is a directory, not a file @ c:run.dat (" + (dir / "run.dat") + ")");
  EXPECT_EQ(messageOf([&] { files->readAll("c:run.dat"); }), "Is a directory, not a file @ c:run.dat");
  // A FIFO neither hangs the open nor is written.
  ::mkfifo((dir / "pipe.dat").c_str(), 0644);
  // Opening a FIFO for writing normally blocks until a reader comes, and there is none here. Any
  // error text will do.
  EXPECT_NE(messageOf([&] { files->open("c:pipe.dat", OpenMode::Create, FileLock::None); }),
            "no error");
}

TEST_F(PosixFilesTest, AFailedReplaceLeavesNothingBehind) {
  // The target is a directory: the rename fails at close and the old entry stays.
  std::filesystem::create_directory(dir / "taken");
  writeFile(dir / "taken/keep", "x");
  auto file = files->open("c:taken", OpenMode::Replace, FileLock::None);
  file->write("new");
  EXPECT_THROW(file->close(), PlatformError);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "taken"));
  // The file object is still in scope, so the failed close itself must have removed the temporary
  // file; a leftover would make three.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            2);  // floppy and taken
}

}  // namespace
}  // namespace cadence
