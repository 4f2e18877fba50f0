// The environment settings: the reader over a lookup of made-up variables, and the usage
// text, both driven by the one table of the variables.

#include "platform/platform_settings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace cadence::testing {
namespace {

// The shortest reply timeout the reader is told of.
constexpr double kShortestReply = 0.434;

// Runs platformSettingsFrom over a map instead of the process environment, so a test decides
// exactly which variables are set. The reader returns the settings and reports an unusable value
// through the error text, which stays empty when all is well. The usage text is checked against
// the same table, kEnvironmentSettings, so a variable added there is covered by the loops here.
struct Environment {
  std::map<std::string, std::string> values;
  std::string error;

  PlatformSettings read() {
    return platformSettingsFrom(
        [this](const char* name) -> const char* {
          // An unset variable must come back as null, not as an empty string: unset keeps the
          // default, while empty is an error.
          const auto found = values.find(name);
          return found == values.end() ? nullptr : found->second.c_str();
        },
        PlatformSettings{}, kShortestReply, error);
  }
};

TEST(PlatformSettingsTest, EachVariableSetsItsOwnSettingAndTheOthersKeepTheirDefaults) {
  const PlatformSettings defaults;
  for (const EnvironmentSetting& setting : kEnvironmentSettings) {
    SCOPED_TRACE(setting.name);
    Environment env;
    // 0.75 is above the shortest reply timeout of 0.434, so the reader takes it, and it differs
    // from the default of 3.
    env.values[setting.name] = setting.number ? "0.75" : "/made/up/value";
    const PlatformSettings read = env.read();
    EXPECT_EQ(env.error, "");
    for (const EnvironmentSetting& other : kEnvironmentSettings) {
      if (other.text) {
        // Both loops refer to entries of the one table, so equal addresses mean the same variable.
        // Only that setting may differ from its default.
        EXPECT_EQ(read.*other.text, &other == &setting ? "/made/up/value" : defaults.*other.text)
            << other.name;
      } else {
        EXPECT_EQ(read.*other.number, &other == &setting ? 0.75 : defaults.*other.number)
            << other.name;
      }
    }
  }
}

TEST(PlatformSettingsTest, AnUnusableValueIsOneLineNamingItsVariable) {
  struct Case {
    const char* name;
    const char* value;
  };
  const Case cases[] = {
      {"N7_COM1", ""},
      {"N7_DRIVE_C", ""},
      {"N7_RESULTS", ""},
      {"N7_REPLY_TIMEOUT", ""},
      {"N7_REPLY_TIMEOUT", "0"},
      {"N7_REPLY_TIMEOUT", "-1"},
      {"N7_REPLY_TIMEOUT", "soon"},
      {"N7_REPLY_TIMEOUT", "3s"},
      {"N7_REPLY_TIMEOUT", "inf"},
      {"N7_REPLY_TIMEOUT", "0.001"},  // shorter than the longest reply takes
      {"N7_REPLY_TIMEOUT", "1e-300"},
      {"N7_REPLY_TIMEOUT", "0.433"},
  };
  for (const Case& c : cases) {
    Environment env;
    env.values[c.name] = c.value;
    const PlatformSettings read = env.read();
    // Finding the name at position 0 means that the message begins with it.
    EXPECT_EQ(env.error.rfind(c.name, 0), 0u) << c.name << "=" << c.value << ": " << env.error;
    EXPECT_EQ(env.error.find('\n'), std::string::npos) << env.error;
    // A refused timeout must leave the default in place, not the refused number.
    EXPECT_EQ(read.replyTimeout, PlatformSettings{}.replyTimeout) << c.name << "=" << c.value;
  }
}

// The reply timeout is refused below the time the longest reply takes at the slowest
// rate, which the message names; from there on it is taken.
TEST(PlatformSettingsTest, AReplyTimeoutShorterThanTheLongestReplyIsRefused) {
  Environment env;
  env.values["N7_REPLY_TIMEOUT"] = "0.001";
  env.read();
  EXPECT_EQ(env.error,
            "N7_REPLY_TIMEOUT must be at least 0.434 seconds (the longest reply at the slowest "
            "rate), not \"0.001\"");
  // The limit itself, 0.434, is accepted; 0.433 is among the refused values above.
  for (const char* taken : {"0.434", "0.5", "3"}) {
    Environment at;
    at.values["N7_REPLY_TIMEOUT"] = taken;
    EXPECT_EQ(at.read().replyTimeout, std::stod(taken));
    EXPECT_EQ(at.error, "") << taken;
  }
}

TEST(PlatformSettingsTest, TheUsageTextHasALineForEveryVariableWithItsDefault) {
  PlatformSettings defaults;
  // Differs from the built-in default, so the text must show the defaults passed in.
  defaults.com1 = "/made/up/com1";
  const std::string usage = environmentUsage(defaults);
  std::size_t lines = 0;
  for (char c : usage) lines += c == '\n';
  // One line end per variable leaves no room for a heading or a wrapped line.
  EXPECT_EQ(lines, kEnvironmentSettings.size()) << usage;
  // The blank after the name keeps a longer name that starts the same way from matching.
  for (const EnvironmentSetting& setting : kEnvironmentSettings)
    EXPECT_NE(usage.find("  " + std::string(setting.name) + " "), std::string::npos) << usage;
  EXPECT_NE(usage.find("serial device of COM1 (default: /made/up/com1)"), std::string::npos)
      << usage;
  EXPECT_NE(usage.find("seconds a reply may take (default: 3)"), std::string::npos) << usage;
}

}  // namespace
}  // namespace cadence::testing
