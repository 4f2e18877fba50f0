// Replays the fuzz seeds and every input a fuzzer once broke a property with, through the
// same checks the fuzz targets run (fuzz/properties.h), so a fixed fault stays fixed.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "fuzz/properties.h"

namespace cadence::fuzz {
// Shown by name in the test's messages.
void PrintTo(const Target& target, std::ostream* out) { *out << target.name; }
}  // namespace cadence::fuzz

namespace cadence {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> filesIn(const fs::path& dir) {
  std::vector<fs::path> files;
  if (!fs::is_directory(dir)) return files;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  return files;
}

std::string bytesOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct FuzzRegressionTest : ::testing::TestWithParam<fuzz::Target> {
  static fs::path fuzzDir() { return fs::path(CADENCE_SOURCE_DIR) / "fuzz"; }
};

TEST_P(FuzzRegressionTest, SeedsKeepTheirProperties) {
  const fuzz::Target& target = GetParam();
  const std::vector<fs::path> seeds = filesIn(fuzzDir() / "seeds" / target.name);
  ASSERT_FALSE(seeds.empty()) << "no seeds under " << (fuzzDir() / "seeds" / target.name);
  for (const fs::path& file : seeds) EXPECT_EQ(target.check(bytesOf(file)), "") << file;
}

TEST_P(FuzzRegressionTest, SavedFindingsStayFixed) {
  const fuzz::Target& target = GetParam();
  for (const fs::path& file : filesIn(fuzzDir() / "regressions" / target.name))
    EXPECT_EQ(target.check(bytesOf(file)), "") << file;
}

std::string targetName(const ::testing::TestParamInfo<fuzz::Target>& target) {
  return target.param.name;
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzRegressionTest, ::testing::ValuesIn(fuzz::targets()),
                         targetName);

}  // namespace
}  // namespace cadence
