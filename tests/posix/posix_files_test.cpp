#include "posix/posix_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "channels/file_channel.h"
#include "console/key_events.h"
#include "drives/drives.h"
#include "platform/errors.h"
#include "posix/posix_unique_fd.h"
#include "support/temp_dir.h"

namespace cadence {
namespace {

using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// The files by the program's names, as a run opens them: the drive model over the adapter.
// Drive C: is the temp directory, drive A: a directory inside it.
struct PosixFilesTest : ::testing::Test {
  PosixFilesTest() {
    std::filesystem::create_directory(dir / "floppy");
    settings.driveA = dir / "floppy";
    settings.driveC = dir.path().string();
    posix = std::make_unique<PosixFiles>(settings);
    files = std::make_unique<Drives>(*posix);
  }

  void write(const std::string& path, OpenMode mode, const std::string& bytes) {
    auto file = files->open(path, mode, FileLock::None);
    file->write(bytes);
    file->close();
  }

  std::string messageOf(const std::function<void()>& action) {
    try {
      action();
    } catch (const FatalError& e) {
      return std::string(e.what()) + " @ " + e.place();
    }
    return "no error";
  }

  TempDir dir;
  PlatformSettings settings;  // the files read it as long as they live
  std::unique_ptr<PosixFiles> posix;
  std::unique_ptr<Drives> files;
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
  for (int i = 0; big.size() < 20000; ++i) big += std::to_string(i) + "\r\n";
  auto file = files->open("c:big.dat", OpenMode::Create, FileLock::None);
  for (std::size_t at = 0; at < big.size(); at += 7) file->write(big.substr(at, 7));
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
  EXPECT_EQ(files->readAll("A:run1.dat"), "A");
}

TEST_F(PosixFilesTest, AMissingDriveIsNotReady) {
  std::filesystem::remove(dir / "floppy");
  EXPECT_EQ(messageOf([&] { files->open("a:RUN.DAT", OpenMode::Create, FileLock::None); }),
            "Disk not ready @ a:RUN.DAT");
  writeFile(dir / "floppy", "a file where the drive should be");
  EXPECT_EQ(messageOf([&] { files->readAll("A:X.CFG"); }), "Disk not ready @ A:X.CFG");
}

TEST_F(PosixFilesTest, ReadAllMatchesTheNameInAnyCase) {
  writeFile(dir / "n7cdm.cfg", "settings");
  EXPECT_EQ(files->readAll(dir / "n7cdm.cfg"), "settings");
  EXPECT_EQ(files->readAll(dir / "N7CDM.CFG"), "settings");
  EXPECT_EQ(messageOf([&] { files->readAll(dir / "OTHER.CFG"); }),
            "File not found @ " + (dir / "OTHER.CFG"));
  EXPECT_EQ(messageOf([&] { files->readAll(dir / "nodir/X.CFG"); }),
            "File not found @ " + (dir / "nodir/X.CFG"));
}

TEST_F(PosixFilesTest, OpenFailuresCarryTheStandardMessage) {
  EXPECT_EQ(messageOf([&] { files->open("c:nodir/RUN.DAT", OpenMode::Create, FileLock::None); }),
            "File not found @ c:nodir/RUN.DAT (" + (dir / "nodir/RUN.DAT") + ")");
  // A directory where a file is expected says so.
  std::filesystem::create_directory(dir / "run.dat");
  EXPECT_EQ(messageOf([&] { files->open("c:run.dat", OpenMode::Append, FileLock::None); }),
            "Is a directory, not a file @ c:run.dat (" + (dir / "run.dat") + ")");
  EXPECT_EQ(messageOf([&] { files->readAll("c:run.dat"); }),
            "Is a directory, not a file @ c:run.dat");
  // A FIFO neither hangs the open nor is written, and is named for what it is (without a
  // reader its open fails as a drive without a disk would).
  ::mkfifo((dir / "pipe.dat").c_str(), 0644);
  const std::string fifo = "Not a regular file (a FIFO) @ c:pipe.dat (" + (dir / "pipe.dat") + ")";
  EXPECT_EQ(messageOf([&] { files->open("c:pipe.dat", OpenMode::Create, FileLock::None); }), fifo);
  EXPECT_EQ(messageOf([&] {
              posix->openTable(
                  {FileRoot::DriveC, "pipe.dat", "c:pipe.dat (" + (dir / "pipe.dat") + ")"},
                  "h\r\n", {FileRoot::DriveC, "pipe.old", ""});
            }),
            fifo);
  {
    // With a reader the open goes through, and the file is refused all the same.
    UniqueFd reader(::open((dir / "pipe.dat").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    ASSERT_TRUE(reader.valid());
    EXPECT_EQ(messageOf([&] { files->open("c:pipe.dat", OpenMode::Append, FileLock::None); }),
              fifo);
  }
  EXPECT_EQ(messageOf([&] { files->readAll("c:pipe.dat"); }),
            "Not a regular file (a FIFO) @ c:pipe.dat");
  // A stream read refuses a FIFO and a directory at once, and finds nothing by another
  // letter case.
  EXPECT_EQ(messageOf([&] {
              posix->openRead({FileRoot::DriveC, "pipe.dat", "pipe"});
            }),
            "Not a regular file (a FIFO) @ pipe");
  EXPECT_EQ(messageOf([&] {
              posix->openRead({FileRoot::DriveC, "run.dat", "dir"});
            }),
            "Is a directory, not a file @ dir");
  writeFile(dir / "lower.csv", "x");
  EXPECT_FALSE(posix->openRead({FileRoot::DriveC, "LOWER.csv", "upper"}));
  EXPECT_TRUE(posix->openRead({FileRoot::DriveC, "lower.csv", "lower"}));
}

TEST_F(PosixFilesTest, AFailedReplaceLeavesNothingBehind) {
  // The target is a directory: the rename fails at close and the old entry stays.
  std::filesystem::create_directory(dir / "taken");
  writeFile(dir / "taken/keep", "x");
  auto file = files->open("c:taken", OpenMode::Replace, FileLock::None);
  file->write("new");
  EXPECT_THROW(file->close(), FatalError);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "taken"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            2);  // floppy and taken
}

// Names and drive fields from outside: a control byte, a way out of the drive's directory
// or a drive that is not one letter is a failed open, and nothing appears, changes or is
// emptied anywhere (inside the drives or beside them).
struct HostileNameTest : ::testing::Test {
  HostileNameTest() {
    std::filesystem::create_directories(root / "c/sub");
    std::filesystem::create_directory(root / "a");
    std::filesystem::create_directory(root / "outside");
    writeFile(root / "outside/victim.dat", "keep");
    writeFile(root / "c/x", "keep");
    std::filesystem::create_directory_symlink(root / "outside", root / "c/escape");
    std::filesystem::create_symlink(root / "outside/victim.dat", root / "c/link.dat");
    settings.driveA = root / "a";
    settings.driveC = root / "c";
    posix = std::make_unique<PosixFiles>(settings);
    files = std::make_unique<Drives>(*posix);
  }

  // Every file below the root with its content (links as links).
  std::map<std::string, std::string> snapshot() const {
    std::map<std::string, std::string> all;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root.path())) {
      const std::string name = entry.path().string();
      if (entry.is_symlink())
        all[name] = "-> " + std::filesystem::read_symlink(entry.path()).string();
      else if (entry.is_regular_file())
        all[name] = readFile(name);
      else
        all[name] = "dir";
    }
    return all;
  }

  TempDir root;
  PlatformSettings settings;  // the files read it as long as they live
  std::unique_ptr<PosixFiles> posix;
  std::unique_ptr<Drives> files;
};

TEST_F(HostileNameTest, FailsToOpenAndWritesNothingAnywhere) {
  struct Case {
    std::string path;
    std::string message;
  };
  const std::string outside = root / "outside/victim.dat";
  const Case cases[] = {
      {std::string("c:x\0.dat", 8), "Bad file name"},  // a NUL: the bytes before it name c:x
      {"c:x\x01.dat", "Bad file name"},
      {"c:x\x1f.dat", "Bad file name"},
      {"c:x\x7f.dat", "Bad file name"},
      {"c:x\r\n.dat", "Bad file name"},
      {"c:\x1b[2J.dat", "Bad file name"},
      {"c:../outside/victim.dat", "Path not found"},
      {"c:..\\outside\\victim.dat", "Path not found"},
      {"c:sub/../../outside/victim.dat", "Path not found"},
      {"a:../c/x", "Path not found"},
      {"c:escape/victim.dat", "Path not found"},  // a link that leads outside
      {"c:link.dat", "Path not found"},
      {"../outside/victim.dat", "Path not found"},  // no drive: the current directory
      {"..", "Path not found"},
      {outside, "Path not found"},
      // A drive field that is neither empty nor one letter.
      {(root / "outside") + ":victim.dat", "Bad file name"},
      {"../../x:n7cadenc.dat", "Bad file name"},
      {"cc:n7cadenc.dat", "Bad file name"},
      {":n7cadenc.dat", "Bad file name"},
      {"1:n7cadenc.dat", "Bad file name"},
      {"c:n7:cadenc.dat", "Bad file name"},
      {"d:n7cadenc.dat", "Disk not ready"},
  };
  const auto before = snapshot();
  for (const Case& c : cases) {
    for (const OpenMode mode : {OpenMode::Create, OpenMode::Append, OpenMode::Replace}) {
      try {
        auto file = files->open(c.path, mode, FileLock::Exclusive);
        file->write("written\r\n");
        file->close();
        ADD_FAILURE() << "opened " << c.path;
      } catch (const FatalError& e) {
        EXPECT_STREQ(e.what(), c.message.c_str()) << c.path;
        for (const char ch : e.place())
          EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << "a control byte in the place of " << c.path;
      }
    }
  }
  EXPECT_EQ(snapshot(), before);
  // Reading refuses control bytes too.
  EXPECT_THROW(files->readAll(std::string("c:x\0y", 5)), FatalError);
}

// The adapter on its own keeps every write beneath the root, whatever path it is handed.
TEST_F(HostileNameTest, TheAdapterAloneOpensNothingOutsideItsRoot) {
  const auto before = snapshot();
  for (const std::string path : {"../outside/victim.dat", "sub/../../outside/victim.dat",
                                 "escape/victim.dat", "link.dat", "/tmp/victim.dat"}) {
    for (const OpenMode mode : {OpenMode::Create, OpenMode::Append, OpenMode::Replace}) {
      try {
        auto file = posix->open({FileRoot::DriveC, path, "c:" + path}, mode, FileLock::None);
        file->write("written\r\n");
        file->close();
        ADD_FAILURE() << "opened " << path;
      } catch (const FatalError& e) {
        EXPECT_STREQ(e.what(), "Path not found") << path;
        EXPECT_EQ(e.place(), "c:" + path);
      }
    }
  }
  EXPECT_EQ(snapshot(), before);
}

TEST_F(HostileNameTest, AFolderInsideTheDriveStaysAllowed) {
  for (const std::string path : {"c:sub/run.dat", "c:sub\\run.dat", "c:./sub/run.dat"}) {
    auto file = files->open(path, OpenMode::Create, FileLock::Exclusive);
    file->write("line\r\n");
    file->close();
    EXPECT_EQ(readFile(root / "c/sub/run.dat"), "line\r\n") << path;
  }
  // A link that stays inside the drive leads where it points.
  std::filesystem::create_symlink("sub/run.dat", root / "c/inner.dat");
  auto file = files->open("c:inner.dat", OpenMode::Append, FileLock::Exclusive);
  file->write("more\r\n");
  file->close();
  EXPECT_EQ(readFile(root / "c/sub/run.dat"), "line\r\nmore\r\n");
}

// flock is held per open file description, so two opens in one process stand for two runs.
TEST_F(PosixFilesTest, ADataFileHeldByAnotherRunFailsToOpenAndIsNotEmptied) {
  writeFile(dir / "n7cadenc.dat", "first run\r\n");
  auto first = files->open("c:n7cadenc.dat", OpenMode::Append, FileLock::Exclusive);
  for (const OpenMode mode : {OpenMode::Create, OpenMode::Append}) {
    EXPECT_EQ(messageOf([&] { files->open("c:n7cadenc.dat", mode, FileLock::Exclusive); }),
              "File in use by another program @ c:n7cadenc.dat (" + (dir / "n7cadenc.dat") + ")");
  }
  EXPECT_EQ(readFile(dir / "n7cadenc.dat"), "first run\r\n");
  first->write("more\r\n");
  first->close();
  auto second = files->open("c:n7cadenc.dat", OpenMode::Create, FileLock::Exclusive);
  second->write("second run\r\n");
  second->close();
  EXPECT_EQ(readFile(dir / "n7cadenc.dat"), "second run\r\n");
}

TEST_F(PosixFilesTest, ASummaryBlockWaitsForTheBlockOfAnotherRun) {
  auto first = files->open("c:n7cdm123.wk1", OpenMode::Append, FileLock::Waiting);
  first->write("first block, line 1\r\n");
  first->sync();
  std::thread other([&] {
    auto second = files->open("c:n7cdm123.wk1", OpenMode::Append, FileLock::Waiting);
    second->write("second block\r\n");
    second->close();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  first->write("first block, line 2\r\n");
  first->close();
  other.join();
  EXPECT_EQ(readFile(dir / "n7cdm123.wk1"),
            "first block, line 1\r\nfirst block, line 2\r\nsecond block\r\n");
}

// A real write failure: a file-size limit makes the disk full after a given length (the
// signal ignored, the write fails with EFBIG), in a child so the limit stays there.
TEST_F(PosixFilesTest, AWriteThatFailsHalfWayIsCutBackToTheLastWholeLineOrBlock) {
  const std::string earlier = "an earlier block\r\n";
  struct Case {
    const char* name;
    ChannelOptions options;
    std::string expected;
  };
  const Case cases[] = {
      // A block: everything it wrote goes.
      {"n7cdm123.wk1", {.syncLines = false, .lock = FileLock::Waiting}, earlier},
      // Lines: the line that did not fit goes, the lines before it stay.
      {"n7cadenc.dat",
       {.syncLines = true, .lock = FileLock::Exclusive},
       earlier + "line 1\r\nline 2\r\n"},
  };
  for (const Case& c : cases) {
    const std::string path = dir / c.name;
    writeFile(path, earlier);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{earlier.size() + 20, earlier.size() + 20};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      KeyEvents keys;
      FileChannel channel(*files, keys, c.options);
      int status = 1;
      try {
        channel.open(std::string("c:") + c.name, OpenMode::Append);
        for (const char* line : {"line 1", "line 2", "line 3 does not fit"}) {
          channel.print(line);
          channel.endLine();
        }
        channel.close();
      } catch (const FatalError& e) {
        status = std::string(e.what()) == "Disk full" ? 0 : 2;
      }
      ::_exit(status);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.name << " status " << status;
    EXPECT_EQ(readFile(path), c.expected) << c.name;
  }
}

// The results folder: one more root, with plain names only; messages name the file where
// it lies.
struct PosixResultsFolderTest : ::testing::Test {
  PosixResultsFolderTest() {
    settings.driveC = dir / "c";
    settings.resultsFolder = dir / "results";
  }
  TempDir dir;
  PlatformSettings settings;
  PosixFiles posix{settings};
  Drives files{posix};
};

TEST_F(PosixResultsFolderTest, WritesPlainNamesInsideTheFolder) {
  ASSERT_EQ(makeResultsFolder(settings.resultsFolder), "");
  for (const char* row : {"a,b\r\n", "1,2\r\n"}) {
    auto file = files.openResult("n7cadenc.csv", OpenMode::Append);
    file->write(row);
    file->close();
  }
  EXPECT_EQ(readFile(dir / "results/n7cadenc.csv"), "a,b\r\n1,2\r\n");
  auto report = files.openResult("n7cadenc.html", OpenMode::Replace);
  report->write("<html>");
  report->close();
  EXPECT_EQ(readFile(dir / "results/n7cadenc.html"), "<html>");
}

TEST_F(PosixResultsFolderTest, ANameThatIsNotPlainOrLeadsOutDoesNotOpen) {
  ASSERT_EQ(makeResultsFolder(settings.resultsFolder), "");
  std::filesystem::create_directory(dir / "outside");
  ASSERT_EQ(::symlink((dir / "outside").c_str(), (dir / "results/away").c_str()), 0);
  ASSERT_EQ(::symlink((dir / "outside/x.csv").c_str(), (dir / "results/x.csv").c_str()), 0);
  for (const std::string& name :
       std::vector<std::string>{"", ".", "..", "../n7.csv", "sub/n7.csv", "/tmp/n7.csv", "c:n7.csv",
                                "a\\n7.csv", std::string("n7\x01.csv"), "away/n7.csv", "x.csv"}) {
    SCOPED_TRACE(name);
    EXPECT_THROW(files.openResult(name, OpenMode::Append), FatalError);
  }
  EXPECT_EQ(std::distance(std::filesystem::recursive_directory_iterator(dir / "outside"),
                          std::filesystem::recursive_directory_iterator()),
            0);
  // A write that fails names the file where it lies.
  std::filesystem::create_directory(dir / "results/taken.html");
  try {
    files.openResult("taken.html", OpenMode::Append);
    ADD_FAILURE() << "a directory opened as a file";
  } catch (const FatalError& e) {
    EXPECT_EQ(e.place(), dir / "results/taken.html");
  }
}

TEST_F(PosixResultsFolderTest, AMissingOrUnsetFolderOpensNothing) {
  EXPECT_THROW(files.openResult("n7.csv", OpenMode::Append), FatalError);
  settings.resultsFolder.clear();
  EXPECT_THROW(files.openResult("n7.csv", OpenMode::Append), FatalError);
}

TEST_F(PosixResultsFolderTest, TheFolderIsMadeWhenMissingAndRefusedWhenItCannotBe) {
  EXPECT_EQ(makeResultsFolder(dir / "a/b/results/"), "");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "a/b/results"));
  EXPECT_EQ(makeResultsFolder(dir / "a"), "");  // there already
  writeFile(dir / "regular", "x");
  EXPECT_EQ(makeResultsFolder(dir / "regular"), "is not a directory");
  EXPECT_NE(makeResultsFolder(dir / "regular/results"), "");
}

}  // namespace
}  // namespace cadence

namespace cadence {
namespace {

// An orderly end that comes inside a line (a cancel between the pieces of a heading) closes
// a channel of whole lines at its last line end; a channel of blocks keeps what it has.
TEST(FileChannelCloseTest, AChannelOfWholeLinesClosesAtItsLastLineEnd) {
  testing::TempDir dir;
  PlatformSettings settings;
  settings.driveC = dir.path().string();
  PosixFiles posix(settings);
  Drives files(posix);
  for (const bool syncLines : {true, false}) {
    KeyEvents keys;
    FileChannel channel(files, keys, {.syncLines = syncLines, .lock = FileLock::Exclusive});
    channel.open("c:lines.dat", OpenMode::Create);
    channel.print("whole");
    channel.endLine();
    channel.print("half");
    channel.close();
    EXPECT_EQ(testing::readFile(dir / "lines.dat"), syncLines ? "whole\r\n" : "whole\r\nhalf");
  }
}

// A table runs share keeps its shape and its lines: a table of another header is moved
// aside whole, a byte-order mark before the header is taken for the same shape, a last
// line without its end gets one before the next rows, and a table removed under the run
// is begun anew at the next rows and said to be removed.
TEST(PosixSharedTableTest, ATableKeepsItsShapeAndItsLines) {
  TempDir dir;
  const std::string folder = dir / "results";
  ASSERT_EQ(makeResultsFolder(folder), "");
  PlatformSettings settings;
  settings.resultsFolder = folder;
  PosixFiles files(settings);
  Drives drives(files);
  const std::string table = folder + "/t-windows.csv";
  const auto messageOf = [](const std::function<void()>& action) -> std::string {
    try {
      action();
    } catch (const FatalError& e) {
      return std::string(e.what()) + " @ " + e.place();
    }
    return "no error";
  };

  writeFile(table, "old,header\r\n1,2\r\n");
  {
    auto t = drives.openResultTable("t-windows.csv", "h\r\n", "t-windows.aside.csv");
    EXPECT_TRUE(t->movedAside());
    t->append("1\r\n");
    EXPECT_FALSE(t->wasRemoved());
  }
  EXPECT_EQ(readFile(folder + "/t-windows.aside.csv"), "old,header\r\n1,2\r\n");
  EXPECT_EQ(readFile(table), "h\r\n1\r\n");
  // The aside name is never written over: the open fails and both files stay.
  writeFile(table, "other\r\n");
  EXPECT_EQ(messageOf([&] {
              drives.openResultTable("t-windows.csv", "h\r\n", "t-windows.aside.csv");
            }).rfind("File already exists @ ", 0),
            0u);
  EXPECT_EQ(readFile(table), "other\r\n");

  writeFile(table, "\xEF\xBB\xBFh\r\n1");  // a spreadsheet's save: a mark, no last line end
  {
    auto t = drives.openResultTable("t-windows.csv", "h\r\n", "t-windows.aside2.csv");
    EXPECT_FALSE(t->movedAside());
    t->append("2\r\n");
    EXPECT_EQ(readFile(table), "\xEF\xBB\xBFh\r\n1\r\n2\r\n");
    std::filesystem::remove(table);
    EXPECT_TRUE(t->wasRemoved());
    t->append("3\r\n");
    EXPECT_EQ(readFile(table), "h\r\n3\r\n");
    EXPECT_TRUE(t->wasRemoved());
  }
}

// Runs that take their start under the table's lock never take the same millisecond of
// the system clock, however close together they come.
TEST(PosixSharedTableTest, MomentsTakenUnderTheLockAreApartByAMillisecond) {
  TempDir dir;
  const std::string folder = dir / "results";
  ASSERT_EQ(makeResultsFolder(folder), "");
  constexpr int kRuns = 6;
  int start[2];
  ASSERT_EQ(::pipe(start), 0);
  std::vector<pid_t> children;
  for (int i = 0; i < kRuns; ++i) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(start[1]);
      char go;
      if (::read(start[0], &go, 1) != 0) ::_exit(3);
      try {
        PlatformSettings settings;
        settings.resultsFolder = folder;
        PosixFiles files(settings);
        auto table = Drives(files).openResultTable("t-windows.csv", "h\r\n", "t.aside.csv");
        for (int round = 0; round < 5; ++round) {
          timespec taken{};
          table->takeMoment([&] { ::clock_gettime(CLOCK_REALTIME, &taken); });
          table->append(std::to_string(taken.tv_sec * 1000 + taken.tv_nsec / 1000000) + "\r\n");
        }
      } catch (...) {
        ::_exit(2);
      }
      ::_exit(0);
    }
    children.push_back(child);
  }
  ::close(start[0]);
  ::close(start[1]);
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  std::vector<std::string> moments;
  const std::string text = readFile(folder + "/t-windows.csv");
  for (std::size_t at = 3, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
    moments.push_back(text.substr(at, end - at));
  ASSERT_EQ(moments.size(), kRuns * 5u);
  std::sort(moments.begin(), moments.end());
  EXPECT_EQ(std::adjacent_find(moments.begin(), moments.end()), moments.end());
}

// A page's temporary that a killed writer left is removed; one whose writer still holds it,
// and files of other names, stay.
TEST(PosixSharedTableTest, AbandonedTemporariesOfPagesGo) {
  TempDir dir;
  const std::string folder = dir / "results";
  ASSERT_EQ(makeResultsFolder(folder), "");
  PlatformSettings settings;
  settings.resultsFolder = folder;
  PosixFiles files(settings);
  Drives drives(files);
  auto live = drives.openResult("t-live.html", OpenMode::Replace);
  live->write("x");
  writeFile(folder + "/.t-2026.html.AbC123", "left by a killed run");
  writeFile(folder + "/.other.html.AbC123", "not ours");
  writeFile(folder + "/t-keep.html", "a page");
  // Old enough to be taken for abandoned.
  const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(5);
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    std::filesystem::last_write_time(entry.path(), old);
  drives.removeAbandonedResults("t", ".html");
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  ASSERT_EQ(left.size(), 3u);
  EXPECT_EQ(left[0], ".other.html.AbC123");
  EXPECT_EQ(left[1].rfind(".t-live.html.", 0), 0u) << left[1];
  EXPECT_EQ(left[2], "t-keep.html");
  live->close();
  EXPECT_EQ(readFile(folder + "/t-live.html"), "x");
}

// Runs that start at the same moment each add their header and row to a table that is
// empty: the table gets one header and every row.
TEST(PosixSharedTableTest, RunsThatStartTogetherWriteTheHeaderOnce) {
  constexpr int kRuns = 8;
  constexpr int kTries = 10;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    TempDir dir;
    const std::string folder = dir / "results";
    ASSERT_EQ(makeResultsFolder(folder), "");
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < kRuns; ++i) {
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        ::close(start[1]);
        char go;
        if (::read(start[0], &go, 1) != 0) ::_exit(3);  // every child starts at the close
        try {
          PlatformSettings settings;
          settings.resultsFolder = folder;
          PosixFiles files(settings);
          auto table = Drives(files).openResultTable("t-runs.csv", std::string(200, 'h') + "\r\n",
                                                     "t-runs.aside.csv");
          table->append("row\r\n");
        } catch (...) {
          ::_exit(2);
        }
        ::_exit(0);
      }
      children.push_back(child);
    }
    ::close(start[0]);
    ::close(start[1]);
    for (const pid_t child : children) {
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    const std::string table = readFile(dir / "results/t-runs.csv");
    std::size_t headers = 0;
    for (std::size_t at = 0; (at = table.find(std::string(200, 'h'), at)) != std::string::npos;
         at += 200)
      ++headers;
    ASSERT_EQ(headers, 1u) << "attempt " << attempt;
    ASSERT_EQ(table.size(), 202u + kRuns * 5u) << "attempt " << attempt;
  }
}

}  // namespace
}  // namespace cadence
