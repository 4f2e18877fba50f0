/*
 * Turns the command line into a ParsedOptions in one pass from left to right. Each argument is
 * split into name and value first, then matched against a chain of names that checks the value and
 * stores it in the options. Help, version or the first error returns at once, so later arguments
 * are not looked at. Options that depend on each other are checked after the pass, which leaves
 * their order free. A repeated option that takes a value replaces the earlier one, except for
 * break times, which add up.
 */
#include "options.h"

#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <string_view>

namespace n7sim {
namespace {

// A whole number of at most `maxDigits` decimal digits (19 always fit in 64 bits).
bool parseWhole(std::string_view text, std::size_t maxDigits, std::uint64_t& out) {
  // The cap counts leading zeros too: with `maxDigits` 9, "0000000001" is refused. It is also what
  // keeps the sum below from overflowing, so a caller must not pass more than 19. On false, `out`
  // is unchanged.
  if (text.empty() || text.size() > maxDigits) return false;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  out = value;
  return true;
}

// Despite the name it knows no unit: it accepts a decimal number from 0 to 60000, and the break
// and unplug options use it for seconds. `out` is written only on success, so a default survives a
// refused value.
bool parseMilliseconds(const std::string& text, double& out) {
  if (text.empty()) return false;
  // Keeps out forms that strtod would accept by itself: leading blanks, signs, exponents such as
  // "1e3", hexadecimal, "inf" and "nan".
  for (char c : text) {
    if ((c < '0' || c > '9') && c != '.') return false;
  }
  // strtod sets errno on a range error but does not clear it on success, so an old value would
  // look like a failure.
  errno = 0;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // The end check catches what the character filter lets through: "1.2.3" stops after "1.2", and a
  // lone "." converts nothing.
  if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(value)) return false;
  if (value < 0.0 || value > 60000.0) return false;
  out = value;
  return true;
}

bool parseType(std::string_view text, ModuleType& out) {
  if (text == "11")
    out = ModuleType::Type11;
  else if (text == "12")
    out = ModuleType::Type12;
  else if (text == "13")
    out = ModuleType::Type13;
  else if (text == "21")
    out = ModuleType::Type21;
  else if (text == "50")
    out = ModuleType::Type50;
  else
    return false;
  return true;
}

// Starts from a fresh result, so options gathered before the error are dropped; main prints only
// the message and exits with status 2.
ParsedOptions usageError(std::string message) {
  ParsedOptions parsed;
  parsed.action = ParsedOptions::Action::UsageError;
  parsed.error = std::move(message);
  return parsed;
}

}  // namespace

// The text holds bare percent signs, which is fine for fputs in main but not for use as a printf
// format. The type codes listed here repeat the table in typeCodeOf, so the two must change
// together.
std::string usageText() {
  return "usage: n7sim [options]\n"
         "Simulates the module under test (address 00) and the fixture module (address 01)\n"
         "on a pseudo-terminal. Prints the terminal's path as its first line, then serves\n"
         "until SIGTERM or SIGINT.\n"
         "\n"
         "  --link PATH          also make PATH a symbolic link to the terminal\n"
         "  --type T             module type: 11, 12, 13, 21 or 50, kept whatever the\n"
         "                       configuration commands say. Without --type the type is\n"
         "                       taken from the first configuration command received\n"
         "                       (%0000 + type code + baud + format; code 00 is 11, 07 is\n"
         "                       12, 20 is 13, 30 is 21, 40 is 50, another code keeps 11),\n"
         "                       so the type the tester was given decides; until then\n"
         "                       the simulator answers as type 11\n"
         "  --instant            no line emulation: reply as soon as a command ends\n"
         "  --turnaround MS      module think time before each reply, in milliseconds\n"
         "                       (fractions allowed, default 0)\n"
         "  --jitter MS          vary each think time at random, uniformly by up to MS\n"
         "                       either way and never below 0; the median stays the\n"
         "                       turnaround (fractions allowed, default 0)\n"
         "  --seed N             seed of the jitter and the noise: one seed, one sequence\n"
         "                       (default 1)\n"
         "  --log FILE           one line per command: time, rate, command, reply\n"
         "Faults:\n"
         "  --refuse-config      answer every configuration command (%) with ?00\n"
         "  --refuse-format CODE answer configuration commands with format code CODE\n"
         "                       (two characters) with ?00\n"
         "  --silent-after N     stop replying after N commands\n"
         "  --hangup-after N     hang up the line and exit after N commands\n"
         "  --crlf               end replies with CR LF instead of CR\n"
         "  --comma              put a comma inside data replies (>...)\n"
         "  --noise              send a few noise bytes before each data reply\n"
         "  --break-at SECONDS   send a break before the first reply that falls SECONDS\n"
         "                       or more after the first command (fractions allowed;\n"
         "                       repeat for more breaks); needs --break-monitor\n"
         "  --break-monitor SOCKET:CHARDEV\n"
         "                       send breaks to a QEMU guest's device through QEMU's\n"
         "                       monitor on the UNIX socket SOCKET, as chardev-send-break\n"
         "                       CHARDEV (a pseudo-terminal carries no break)\n"
         "  --unplug-at SECONDS  pull the guest's USB adapter before the first reply that\n"
         "                       falls SECONDS or more after the first command; needs\n"
         "                       --unplug-monitor\n"
         "  --unplug-monitor SOCKET:DEVICE\n"
         "                       pull it through QEMU's monitor on the UNIX socket SOCKET,\n"
         "                       as device_del DEVICE\n"
         "  --help               show this text\n"
         "  --version            show the version\n";
}

ParsedOptions parseOptions(int argc, char** argv) {
  ParsedOptions parsed;
  // An alias into the result, so whatever the loop stores is returned with `parsed`.
  Options& o = parsed.options;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::string value;
    bool hasInlineValue = false;
    // Only arguments starting with "--" are split, and at the first '=': "--link=/tmp/a=b" gives
    // the value "/tmp/a=b".
    if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg.resize(eq);
      hasInlineValue = true;
    }
    // Fetches the option's value, either after '=' or as the next argument.
    auto takeValue = [&]() -> bool {
      // An empty value after '=' counts as given, so "--log=" does not swallow the next argument.
      if (hasInlineValue) return true;
      if (i + 1 >= argc) return false;
      // The next argument is taken whatever it looks like: "--log --crlf" logs to a file named
      // "--crlf". Advancing `i` keeps the loop from reading it again as an option.
      value = argv[++i];
      return true;
    };
    // A new option with a value must be named here as well as in the chain below. Left out, it
    // would find `value` empty and its '=' form would be refused.
    const bool takesValue =
        arg == "--link" || arg == "--type" || arg == "--turnaround" || arg == "--jitter" ||
        arg == "--seed" || arg == "--log" || arg == "--refuse-format" || arg == "--silent-after" ||
        arg == "--hangup-after" || arg == "--break-at" || arg == "--break-monitor" ||
        arg == "--unplug-at" || arg == "--unplug-monitor";
    if (takesValue) {
      if (!takeValue()) return usageError("n7sim: option " + arg + " needs a value");
    } else if (hasInlineValue) {
      // This comes before the names are matched, so an unknown "--foo=1" gets this message and not
      // the one for unknown options.
      return usageError("n7sim: option " + arg + " takes no value");
    }

    if (arg == "--help" || arg == "-h") {
      // Returning here also skips the checks after the loop, so "--break-at 5 --help" shows the
      // help.
      parsed.action = ParsedOptions::Action::Help;
      return parsed;
    } else if (arg == "--version") {
      parsed.action = ParsedOptions::Action::Version;
      return parsed;
    } else if (arg == "--link") {
      if (value.empty()) return usageError("n7sim: --link needs a path");
      o.linkPath = value;
    } else if (arg == "--log") {
      if (value.empty()) return usageError("n7sim: --log needs a file name");
      o.logPath = value;
    } else if (arg == "--type") {
      if (!parseType(value, o.type))
        return usageError("n7sim: --type must be 11, 12, 13, 21 or 50, not '" + value + "'");
      // The type alone cannot tell that the option was given, since "--type 11" stores the same
      // value as the default.
      o.typeFixed = true;
    } else if (arg == "--instant") {
      o.lineEmulation = false;
    } else if (arg == "--turnaround") {
      if (!parseMilliseconds(value, o.turnaroundMs))
        return usageError("n7sim: --turnaround needs milliseconds from 0 to 60000, not '" + value +
                          "'");
    } else if (arg == "--jitter") {
      if (!parseMilliseconds(value, o.jitterMs))
        return usageError("n7sim: --jitter needs milliseconds from 0 to 60000, not '" + value +
                          "'");
    } else if (arg == "--seed") {
      if (!parseWhole(value, 19, o.seed))
        return usageError("n7sim: --seed needs a whole number of up to 19 digits, not '" + value +
                          "'");
    } else if (arg == "--refuse-config") {
      o.refuseConfig = true;
    } else if (arg == "--refuse-format") {
      // Only the length is checked, so two characters of any kind are accepted.
      if (value.size() != 2)
        return usageError("n7sim: --refuse-format needs a two-character format code, not '" +
                          value + "'");
      o.refuseFormat = value;
    } else if (arg == "--silent-after" || arg == "--hangup-after") {
      std::uint64_t n = 0;
      // Nine digits fit an unsigned long even where it has 32 bits. Zero is allowed only for
      // --silent-after; being optional, a stored 0 stays distinct from the option not being given.
      if (!parseWhole(value, 9, n) || (arg == "--hangup-after" && n == 0))
        return usageError("n7sim: " + arg + " needs a whole number of commands" +
                          (arg == "--hangup-after" ? " (1 or more)" : "") + ", not '" + value +
                          "'");
      (arg == "--silent-after" ? o.silentAfter : o.hangupAfter) = n;
    } else if (arg == "--crlf") {
      o.crlf = true;
    } else if (arg == "--comma") {
      o.comma = true;
    } else if (arg == "--noise") {
      o.noise = true;
    } else if (arg == "--break-at") {
      double seconds = 0;
      if (!parseMilliseconds(value, seconds))
        return usageError("n7sim: --break-at needs seconds from 0 to 60000, not '" + value + "'");
      // Times are kept in the order given, not sorted: 5 and then 2 stays 5, 2.
      o.breakAtSeconds.push_back(seconds);
    } else if (arg == "--break-monitor") {
      if (!parseMonitorTarget(value, o.breakMonitor))
        return usageError("n7sim: --break-monitor needs SOCKET:CHARDEV, not '" + value + "'");
    } else if (arg == "--unplug-at") {
      double seconds = 0;
      if (!parseMilliseconds(value, seconds))
        return usageError("n7sim: --unplug-at needs seconds from 0 to 60000, not '" + value + "'");
      // Holds a single time, so a later --unplug-at replaces an earlier one.
      o.unplugAtSeconds = seconds;
    } else if (arg == "--unplug-monitor") {
      if (!parseMonitorTarget(value, o.unplugMonitor))
        return usageError("n7sim: --unplug-monitor needs SOCKET:DEVICE, not '" + value + "'");
    } else {
      return usageError("n7sim: unknown option '" + arg + "' (see --help)");
    }
  }
  // Checked after the loop so the monitor may be named before or after the break. An empty path
  // means it was not given, since parseMonitorTarget accepts no empty part.
  if (!o.breakAtSeconds.empty() && o.breakMonitor.socketPath.empty())
    return usageError(
        "n7sim: --break-at needs --break-monitor (a pseudo-terminal carries no break)");
  // Tests whether a time was given, not its value, so "--unplug-at 0" needs the monitor too.
  if (o.unplugAtSeconds && o.unplugMonitor.socketPath.empty())
    return usageError("n7sim: --unplug-at needs --unplug-monitor");
  return parsed;
}

}  // namespace n7sim
