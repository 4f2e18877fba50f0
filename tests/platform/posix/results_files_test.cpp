// The results folder's writer: plain names inside the folder and nothing else, and the
// folder made at start when it is missing.

#include "platform/posix/results_files.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "support/temp_dir.h"

namespace cadence {
namespace {

using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// Counts what lies at every depth below the folder. The walk lists symbolic links but does not
// follow them, so 0 means that nothing at all was created there.
std::size_t entries(const std::filesystem::path& dir) {
  return static_cast<std::size_t>(std::distance(std::filesystem::recursive_directory_iterator(dir),
                                                std::filesystem::recursive_directory_iterator()));
}

TEST(PosixResultsFilesTest, WritesPlainNamesInsideTheFolder) {
  TempDir dir;
  // Built before the folder exists: construction must not need it, only the opens that follow.
  PosixResultsFiles results((dir / "results").c_str());
  ASSERT_EQ(makeResultsFolder(dir / "results"), "");
  // Each row goes through its own open and close, so the 10 bytes expected below show that Append
  // keeps what an earlier open wrote.
  for (const char* row : {"a,b\r\n", "1,2\r\n"}) {
    auto file = results.open("n7cadenc.csv", OpenMode::Append);
    file->write(row);
    file->close();
  }
  EXPECT_EQ(readFile(dir / "results/n7cadenc.csv"), "a,b\r\n1,2\r\n");
  auto report = results.open("n7cadenc.html", OpenMode::Replace);
  report->write("<html>");
  report->close();
  EXPECT_EQ(readFile(dir / "results/n7cadenc.html"), "<html>");
}

TEST(PosixResultsFilesTest, ANameThatIsNotPlainOrLeadsOutDoesNotOpen) {
  TempDir dir;
  const std::string folder = dir / "results";
  ASSERT_EQ(makeResultsFolder(folder), "");
  std::filesystem::create_directory(dir / "outside");
  ASSERT_EQ(::symlink((dir / "outside").c_str(), (dir / "results/away").c_str()), 0);
  // This link dangles, since outside/x.csv does not exist. An open that followed it and created
  // the file would put it outside the folder, where the count at the end finds it.
  ASSERT_EQ(::symlink((dir / "outside/x.csv").c_str(), (dir / "results/x.csv").c_str()), 0);
  PosixResultsFiles results(folder);
  // The backslash, the colon and the control character are legal in a POSIX file name; they are
  // refused because the name is not plain. The last two names go through the links made above.
  for (const std::string& name :
       std::vector<std::string>{"", ".", "..", "../n7.csv", "sub/n7.csv", "/tmp/n7.csv", "c:n7.csv",
                                "a\\n7.csv", std::string("n7\x01.csv"), "away/n7.csv", "x.csv"}) {
    SCOPED_TRACE(name);
    EXPECT_THROW(results.open(name, OpenMode::Append), PlatformError);
  }
  EXPECT_EQ(entries(dir / "outside"), 0u);
  // An unset folder opens nothing at all.
  EXPECT_THROW(PosixResultsFiles("").open("n7.csv", OpenMode::Append), PlatformError);
}

TEST(PosixResultsFilesTest, TheFolderIsMadeWhenMissingAndRefusedWhenItCannotBe) {
  TempDir dir;
  // Two missing parents and a trailing slash in one call. The result is the problem as text, so an
  // empty string means the folder is there.
  EXPECT_EQ(makeResultsFolder(dir / "a/b/results/"), "");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "a/b/results"));
  EXPECT_EQ(makeResultsFolder(dir / "a"), "");  // there already
  writeFile(dir / "regular", "x");
  EXPECT_EQ(makeResultsFolder(dir / "regular"), "is not a directory");
  // The parent is a regular file, so nothing can be made below it; any reason will do here,
  // whatever its wording.
  EXPECT_NE(makeResultsFolder(dir / "regular/results"), "");
}

TEST(PosixResultsFilesTest, AFailureNamesTheFileByItsPathInTheFolder) {
  TempDir dir;
  const std::string folder = dir / "results";
  ASSERT_EQ(makeResultsFolder(folder), "");
  // The report's rename at close fails: a directory holds its name.
  std::filesystem::create_directory(dir / "results/t3.html");
  PosixResultsFiles results(folder);
  auto report = results.open("t3.html", OpenMode::Replace);
  report->write("<html>");
  try {
    // The failure shows only here, because the text takes its final name at close.
    report->close();
    ADD_FAILURE() << "no failure";
  } catch (const PlatformError& error) {
    EXPECT_EQ(error.place(), folder + "/t3.html");
  }
  try {
    // A table is opened under its own name, so the directory in its place already fails the open.
    results.openTable("t3.html");
    ADD_FAILURE() << "no failure";
  } catch (const PlatformError& error) {
    EXPECT_EQ(error.place(), folder + "/t3.html");
  }
}

TEST(PosixResultsFilesTest, ATableIsNotStartedAnewWhileAnotherRunHasItOpen) {
  TempDir dir;
  const std::string folder = dir / "results";
  ASSERT_EQ(makeResultsFolder(folder), "");
  // Both writers live in one process, so whatever marks a table as in use must belong to each open
  // of it. A lock owned by the process, such as an fcntl record lock, would see no conflict
  // between them.
  PosixResultsFiles first(folder);
  PosixResultsFiles second(folder);
  auto mine = first.openTable("t-windows.csv");
  ASSERT_TRUE(mine->startAnew("h\r\n"));
  // Every append passes the header, but it is written only into an empty table. startAnew has
  // already put it there, so only the row is added.
  mine->append("h\r\n", "1\r\n");
  {
    auto theirs = second.openTable("t-windows.csv");
    // The refusal must also leave the contents alone: the header and row 1 are still there on the
    // next line.
    EXPECT_FALSE(theirs->startAnew("h\r\n"));
    EXPECT_EQ(readFile(dir / "results/t-windows.csv"), "h\r\n1\r\n");
    // Appends stay allowed while both have the table open. Each must land at the current end of
    // the file: row 3 follows row 2, although the first writer last wrote before row 2 existed.
    theirs->append("h\r\n", "2\r\n");
    mine->append("h\r\n", "3\r\n");
    EXPECT_EQ(readFile(dir / "results/t-windows.csv"), "h\r\n1\r\n2\r\n3\r\n");
  }
  // Once the other run let it go, the table is this run's alone again.
  EXPECT_TRUE(mine->startAnew("h\r\n"));
  EXPECT_EQ(readFile(dir / "results/t-windows.csv"), "h\r\n");
}

// Runs that start at the same moment each add their header and row to a table that is
// empty: the table gets one header and every row.
TEST(PosixResultsFilesTest, RunsThatStartTogetherWriteTheHeaderOnce) {
  constexpr int kRuns = 8;
  // A race can pass by luck, so it is run again in a new folder each time.
  constexpr int kTries = 10;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    TempDir dir;
    const std::string folder = dir / "results";
    ASSERT_EQ(makeResultsFolder(folder), "");
    // The pipe is a starting gate that carries no data. A read on it returns 0 only when every
    // copy of the write end is closed, so each child closes its own copy first and the parent
    // closes the last one after all the forks. A child that kept its copy would leave them all
    // waiting.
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
        // No exception may leave the child, or it would carry on as a second copy of the test
        // program. It ends through _exit, which also skips the destructors of objects copied from
        // the parent.
        try {
          PosixResultsFiles results(folder);
          auto table = results.openTable("t-runs.csv");
          table->append(std::string(200, 'h') + "\r\n", "row\r\n");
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
    // Stepping over the whole match counts each header once: a single header is found at 0, and
    // the next search, from 200, ends the loop.
    for (std::size_t at = 0; (at = table.find(std::string(200, 'h'), at)) != std::string::npos;
         at += 200)
      ++headers;
    ASSERT_EQ(headers, 1u) << "attempt " << attempt;
    // The header is 200 + 2 bytes and each row 5, so 8 runs give 202 + 40 = 242. A lost or
    // overwritten row changes the size even when the header count is right.
    ASSERT_EQ(table.size(), 202u + kRuns * 5u) << "attempt " << attempt;
  }
}

}  // namespace
}  // namespace cadence
