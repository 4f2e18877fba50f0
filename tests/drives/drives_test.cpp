// The drive model on files in memory: which root and path a name the program uses means,
// and the message a name that cannot be used gets.

#include "drives/drives.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/fake_platform.h"
#include "platform/errors.h"

namespace cadence::testing {
namespace {

struct DrivesTest : ::testing::Test {
  FakeFiles disk;
  Drives drives{disk};

  // The name the file was stored under, or the message and place of the failure.
  std::string written(const std::string& name) {
    try {
      drives.open(name, OpenMode::Create, FileLock::None)->close();
    } catch (const FatalError& e) {
      return std::string(e.what()) + " @ " + e.place();
    }
    return disk.locks.back().first;
  }
};

TEST_F(DrivesTest, ANameMeansItsDriveOrTheCurrentDirectory) {
  struct Case {
    std::string name, outcome;
  };
  const Case cases[] = {
      {"a:RUN1.DAT", "a:RUN1.DAT"},
      {"A:\\SUB\\RUN2.DAT", "a:SUB/RUN2.DAT"},  // either case, '\' between names
      {"C:/n7cadenc.dat", "c:n7cadenc.dat"},    // a leading '\' or '/' is the drive's top
      {"c:sub/./run.dat", "c:sub/./run.dat"},
      {"n7cdm123.wk1", "n7cdm123.wk1"},
      {"sub/n7cdm.cfg", "sub/n7cdm.cfg"},
      // Only A: and C: exist.
      {"d:n7cadenc.dat", "Disk not ready @ d:n7cadenc.dat"},
      {"B:n7cadenc.dat", "Disk not ready @ B:n7cadenc.dat"},
      // A drive field that is not one letter, or a control byte.
      {"cc:n7cadenc.dat", "Bad file name @ cc:n7cadenc.dat"},
      {":n7cadenc.dat", "Bad file name @ :n7cadenc.dat"},
      {"1:n7cadenc.dat", "Bad file name @ 1:n7cadenc.dat"},
      {"c:n7:cadenc.dat", "Bad file name @ c:n7:cadenc.dat"},
      {"/tmp/x:n7cadenc.dat", "Bad file name @ /tmp/x:n7cadenc.dat"},
      {"c:n7\x1b[2J.dat", "Bad file name @ c:n7?[2J.dat"},
      {std::string("c:x\0.dat", 8), "Bad file name @ c:x?.dat"},
      // A way out of the directory.
      {"c:..\\outside.dat", "Path not found @ c:..\\outside.dat"},
      {"a:sub/../../outside.dat", "Path not found @ a:sub/../../outside.dat"},
      {"../outside.dat", "Path not found @ ../outside.dat"},
      {"..", "Path not found @ .."},
      {"/tmp/outside.dat", "Path not found @ /tmp/outside.dat"},
  };
  for (const Case& c : cases) EXPECT_EQ(written(c.name), c.outcome) << c.name;
  // A drive whose directory is missing has no disk in it.
  disk.missingDirectories.insert(FileRoot::DriveA);
  EXPECT_EQ(written("a:RUN1.DAT"), "Disk not ready @ a:RUN1.DAT");
  EXPECT_EQ(written("c:RUN1.DAT"), "c:RUN1.DAT");
}

TEST_F(DrivesTest, ANameThatIsReadMayLeadOutOfItsDirectory) {
  disk.files["../n7cdm.cfg"] = "one";
  disk.files["a:../SET.CFG"] = "two";
  EXPECT_EQ(drives.readAll("../n7cdm.cfg"), "one");
  EXPECT_EQ(drives.readAll("A:..\\SET.CFG"), "two");
  EXPECT_THROW(drives.readAll(std::string("n7\0.cfg", 7)), FatalError);
  disk.missingDirectories.insert(FileRoot::DriveA);
  try {
    drives.readAll("A:X.CFG");
    ADD_FAILURE() << "read from a drive without a disk";
  } catch (const FatalError& e) {
    EXPECT_STREQ(e.what(), "Disk not ready");
    EXPECT_EQ(e.place(), "A:X.CFG");
  }
}

TEST_F(DrivesTest, TheResultsFolderTakesPlainNamesOnly) {
  drives.openResult("n7cadenc.csv", OpenMode::Append)->close();
  EXPECT_EQ(disk.locks.back(), std::make_pair(std::string("n7cadenc.csv"), FileLock::None));
  for (const std::string name :
       {"", ".", "..", "sub/n7.csv", "a\\n7.csv", "c:n7.csv", "n7\x01.csv"})
    EXPECT_THROW(drives.openResult(name, OpenMode::Append), FatalError) << name;
  EXPECT_EQ(disk.opens.size(), 1u);
  disk.missingDirectories.insert(FileRoot::Results);
  EXPECT_THROW(drives.openResult("n7cadenc.csv", OpenMode::Append), FatalError);
}

// A name typed in other letter case means the first name of the directory that differs from
// it in the case of ASCII letters alone.
TEST(NameInAnyCase, TheFirstNameThatDiffersInCaseAloneIsMeant) {
  const std::vector<std::string> names = {
      ".", "..", "Other.CFG", "N7CADENC.CFG", "n7cadenc.cfg", "\xc3\x84.DAT"};
  struct Case {
    const char* typed;
    const char* meant;
  } const cases[] = {
      {"n7cadenc.cfg", "N7CADENC.CFG"},  // the first of two that match, in the listed order
      {"N7Cadenc.Cfg", "N7CADENC.CFG"},
      {"other.cfg", "Other.CFG"},
      {"n7cadenc.cf", ""},    // a name that only starts like one
      {"n7cadenc.cfgx", ""},  // one that runs on
      {"\xc3\xa4.dat", ""},   // letters outside ASCII are told apart as bytes
      {"\xc3\x84.dat", "\xc3\x84.DAT"},
  };
  for (const Case& c : cases) EXPECT_EQ(nameInAnyCase(c.typed, names), c.meant) << c.typed;
  EXPECT_EQ(nameInAnyCase("a.cfg", {}), "");
}

}  // namespace
}  // namespace cadence::testing
