// The results folder's writer: plain names inside the folder and nothing else, and the
// folder made at start when it is missing.

#include "platform/posix/posix_results_files.h"

#include <gtest/gtest.h>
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

std::size_t entries(const std::filesystem::path& dir) {
  return static_cast<std::size_t>(std::distance(std::filesystem::recursive_directory_iterator(dir),
                                                std::filesystem::recursive_directory_iterator()));
}

TEST(PosixResultsFilesTest, WritesPlainNamesInsideTheFolder) {
  TempDir dir;
  PosixResultsFiles results((dir / "results").c_str());
  ASSERT_EQ(makeResultsFolder(dir / "results"), "");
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
  // Read back as written; a file that is not there reads as none, not as a failure.
  EXPECT_EQ(results.read("n7cadenc.csv"), "a,b\r\n1,2\r\n");
  EXPECT_EQ(results.read("n7other.csv"), std::nullopt);
}

TEST(PosixResultsFilesTest, ANameThatIsNotPlainOrLeadsOutDoesNotOpen) {
  TempDir dir;
  const std::string folder = dir / "results";
  ASSERT_EQ(makeResultsFolder(folder), "");
  std::filesystem::create_directory(dir / "outside");
  ASSERT_EQ(::symlink((dir / "outside").c_str(), (dir / "results/away").c_str()), 0);
  ASSERT_EQ(::symlink((dir / "outside/x.csv").c_str(), (dir / "results/x.csv").c_str()), 0);
  PosixResultsFiles results(folder);
  for (const std::string& name :
       std::vector<std::string>{"", ".", "..", "../n7.csv", "sub/n7.csv", "/tmp/n7.csv", "c:n7.csv",
                                "a\\n7.csv", std::string("n7\x01.csv"), "away/n7.csv", "x.csv"}) {
    SCOPED_TRACE(name);
    EXPECT_THROW(results.open(name, OpenMode::Append), PlatformError);
    // Reads refuse the same names; a link that the folder holds is read where it leads.
    if (name != "x.csv") EXPECT_THROW(results.read(name), PlatformError);
  }
  EXPECT_EQ(entries(dir / "outside"), 0u);
  // An unset folder opens nothing at all.
  EXPECT_THROW(PosixResultsFiles("").open("n7.csv", OpenMode::Append), PlatformError);
}

TEST(PosixResultsFilesTest, TheFolderIsMadeWhenMissingAndRefusedWhenItCannotBe) {
  TempDir dir;
  EXPECT_EQ(makeResultsFolder(dir / "a/b/results/"), "");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "a/b/results"));
  EXPECT_EQ(makeResultsFolder(dir / "a"), "");  // there already
  writeFile(dir / "regular", "x");
  EXPECT_EQ(makeResultsFolder(dir / "regular"), "is not a directory");
  EXPECT_NE(makeResultsFolder(dir / "regular/results"), "");
}

}  // namespace
}  // namespace cadence
