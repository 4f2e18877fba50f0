// cadencemeter-compare: a regression gate for a lab's scripts. Compares the rates of two
// runs recorded in the window tables that cadencemeter writes, prints one line per window,
// and exits 1 when a change flagged as outside the noise is a fall of more than a limit.

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "results/rate_comparison.h"
#include "results/table_names.h"
#include "results/table_reader.h"

namespace {

// Control runs straight down main: the options are parsed, each table is read into a list of runs,
// one run is picked for each side, and the cadence library turns the pair, or one run and its
// table's history, into window changes. The same list of changes feeds the printed table, the
// counts and the exit status. The helpers end the program themselves on bad input, so main handles
// only data that was read in full. Report lines go to stdout and complaints to stderr, which lets
// a script capture the comparison alone.
constexpr const char* kProgram = "cadencemeter-compare";
// The help text states this default in words, so the two have to change together.
constexpr double kDefaultMaxFall = 5;

constexpr const char* kUsage =
    "Usage: cadencemeter-compare [OPTION]... TABLE [TABLE2]\n"
    "\n"
    "Compares the exchange rates of two runs in the window tables that cadencemeter\n"
    "writes into its results folder (N7_RESULTS), one line per window: pass, baud,\n"
    "command, the earlier rate, this rate, the change and its noise, and a flag where\n"
    "the change lies outside the noise of the two windows (more than 4 times it).\n"
    "\n"
    "With one TABLE: its latest run, each window against the latest earlier run of the\n"
    "same module type that recorded it. With TABLE2: the latest run of TABLE against\n"
    "the latest run of TABLE2. The module types come from the runs table beside each.\n"
    "\n"
    "  --earlier START   the earlier run: the one whose run_start is START (in TABLE)\n"
    "  --later START     this run: the one whose run_start is START (in TABLE2, or in\n"
    "                    TABLE when there is one table)\n"
    "  --max-fall PCT    exit 1 when a flagged change is a fall of more than PCT percent\n"
    "                    (default 5; 0: any flagged fall)\n"
    "  --help            show this text\n"
    "  --version         show the version\n"
    "\n"
    "Exit status: 0 no flagged fall beyond the limit (also when there was nothing to\n"
    "compare), 1 a flagged fall beyond it, 2 wrong usage or a table that cannot be read.\n";

// After parseOptions, tables holds one or two paths. An empty earlier or later means that no start
// was asked for, and the choice then falls to the latest run or, for earlier with one table, to
// the history.
struct Options {
  std::vector<std::string> tables;
  std::string earlier;
  std::string later;
  double maxFall = kDefaultMaxFall;
};

// Exits with status 2 after one line on stderr.
[[noreturn]] void fail(const std::string& message) {
  // Being noreturn, this can close a function that must return a value, as in chosenRun, without a
  // dummy return after it.
  std::cerr << kProgram << ": " << message << '\n';
  std::exit(2);
}

// Arguments are handled strictly from left to right: --help exits as soon as it is reached, but an
// unknown option before it fails first. A repeated option keeps its last value.
Options parseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the next argument and moves the loop's own i past it, so the value is not then read as
    // a table or an option. It takes whatever follows, even a word that starts with a dash.
    const auto value = [&]() -> std::string {
      if (i + 1 >= argc) fail(arg + " needs a value (see --help)");
      return argv[++i];
    };
    if (arg == "--help") {
      std::cout << kUsage;
      std::exit(0);
    } else if (arg == "--version") {
      std::cout << kProgram << ' ' << CADENCE_VERSION << '\n';
      std::exit(0);
    } else if (arg == "--earlier") {
      options.earlier = value();
    } else if (arg == "--later") {
      options.later = value();
    } else if (arg == "--max-fall") {
      const std::string text = value();
      const char* end = text.data() + text.size();
      const auto read = std::from_chars(text.data(), end, options.maxFall);
      // The whole text must be a number: "5%" stops at the percent sign, so ptr is not end and it
      // is refused. from_chars also accepts "inf" and "nan", which the isfinite test turns away;
      // no fall could ever exceed such a limit.
      if (text.empty() || read.ec != std::errc() || read.ptr != end ||
          !std::isfinite(options.maxFall) || options.maxFall < 0)
        fail("--max-fall takes a percentage of 0 or more, not '" + text + "'");
    } else if (arg.starts_with("-") && arg != "-") {
      fail("unknown option " + arg + " (see --help)");
    } else {
      options.tables.push_back(arg);
    }
  }
  if (options.tables.empty() || options.tables.size() > 2)
    fail("give one or two window tables (see --help)");
  return options;
}

// Returns nothing only when the file cannot be opened; an empty file gives an empty string, which
// callers can tell apart from a missing one.
std::optional<std::string> readWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A window table and the runs table beside it, read; every row that cannot be read ends
// the program, so that a gate never passes on part of a table.
std::vector<cadence::RunRecord> readTables(const std::string& path) {
  const std::optional<std::string> windows = readWhole(path);
  if (!windows) fail("cannot read " + path + ": " + std::strerror(errno));
  const std::size_t slash = path.rfind('/');
  // The folder keeps its slash, so names can be appended directly: "out/a.csv" splits into "out/"
  // and "a.csv". Without a slash the folder is empty and the whole path is the name.
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string runsName = cadence::runsTableBeside(path.substr(folder.size()));
  std::optional<std::string> runs;
  // With an empty name the path would be the folder itself, so nothing is opened and the runs
  // table counts as absent. That is only a warning: the comparison goes on with empty text in its
  // place.
  if (!runsName.empty()) runs = readWhole(folder + runsName);
  if (!runs)
    std::cerr << kProgram << ": no runs table beside " << path << ", so module types are unknown\n";
  cadence::ResultsTables tables = cadence::readResultsTables(*windows, runs.value_or(""));
  // All problems are printed before the exit, so one attempt shows everything that has to be
  // mended.
  for (const std::string& problem : tables.problems)
    std::cerr << kProgram << ": " << path << ": " << problem << '\n';
  if (!tables.problems.empty()) std::exit(2);
  // chosenRun relies on this: it dereferences the latest run without a check.
  if (tables.runs.empty()) fail(path + " records no run");
  return std::move(tables.runs);
}

// Returns a reference into runs, so the caller's vector must outlive it. The start is matched as
// exact text, and the first run that has it wins.
const cadence::RunRecord& chosenRun(const std::vector<cadence::RunRecord>& runs,
                                    const std::string& start, const std::string& table) {
  if (start.empty()) return *cadence::latestRun(runs);
  for (const cadence::RunRecord& run : runs)
    if (run.facts.runStart == start) return run;
  fail("no run started at " + start + " in " + table);
}

std::string fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  std::string written = text;
  // Drops the sign of a value that rounds to zero: -0.04 with one decimal is written "-0.0" and
  // becomes "0.0", while "-0.1" holds another digit and keeps its minus.
  if (written.front() == '-' && written.find_first_not_of("-0.") == std::string::npos)
    written.erase(0, 1);
  return written;
}

std::string padded(std::string text, std::size_t width, bool right) {
  // Text that is too long is returned whole, never cut, so a wide figure shifts its row rather
  // than losing digits.
  if (text.size() >= width) return text;
  const std::string fill(width - text.size(), ' ');
  return right ? fill + text : text + fill;
}

std::string describe(const cadence::RunRecord& run) {
  std::string text = run.facts.runStart;
  text += run.facts.moduleType.empty() ? ", module type unknown" : ", type " + run.facts.moduleType;
  text += run.facts.ending.empty() ? ", not ended" : ", " + run.facts.ending;
  return text;
}

void printChanges(const std::vector<cadence::WindowChange>& changes) {
  // Starts at the length of the heading "command" and grows to the longest label, so the columns
  // line up in the heading and the rows alike.
  std::size_t labelWidth = 7;
  for (const auto& c : changes) labelWidth = std::max(labelWidth, c.label.size());
  std::cout << padded("pass", 8, false) << ' ' << padded("baud", 5, true) << "  "
            << padded("command", labelWidth, false) << ' ' << padded("earlier/s", 11, true) << ' '
            << padded("this/s", 11, true) << ' ' << padded("change", 8, true) << ' '
            << padded("noise/s", 8, true) << "  " << padded("flag", 4, false) << "  earlier run\n";
  // A window without an earlier rate still gets its row, with dashes for the earlier rate and the
  // noise and "none" for the run. The percentage is tested on its own, as it is a separate
  // optional.
  for (const auto& c : changes) {
    const std::string flag = !c.flagged ? "" : c.flaggedFall() ? "fall" : "rise";
    std::string line = padded(c.checksumPass ? "checksum" : "plain", 8, false) + ' ' +
                       padded(std::to_string(c.baud), 5, true) + "  " +
                       padded(c.label, labelWidth, false) + ' ' +
                       padded(c.earlierRate ? fixed(*c.earlierRate, 3) : "-", 11, true) + ' ' +
                       padded(fixed(c.rate, 3), 11, true) + ' ' +
                       padded(c.changePercent ? fixed(*c.changePercent, 1) + "%" : "-", 8, true) +
                       ' ' + padded(c.earlierRate ? fixed(c.noise, 3) : "-", 8, true) + "  " +
                       padded(flag, 4, false) + "  " + (c.earlierRate ? c.earlierRunStart : "none");
    std::cout << line << '\n';
  }
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = parseOptions(argc, argv);
  const std::vector<cadence::RunRecord> first = readTables(options.tables.front());
  std::vector<cadence::WindowChange> changes;
  if (options.tables.size() == 2) {
    const std::vector<cadence::RunRecord> second = readTables(options.tables.back());
    // With two tables, --earlier searches only the first and --later only the second.
    const cadence::RunRecord& earlier = chosenRun(first, options.earlier, options.tables.front());
    const cadence::RunRecord& later = chosenRun(second, options.later, options.tables.back());
    std::cout << "earlier: " << describe(earlier) << '\n' << "this:    " << describe(later) << '\n';
    changes = cadence::compareRuns(earlier, later);
  } else {
    const cadence::RunRecord& later = chosenRun(first, options.later, options.tables.front());
    if (!options.earlier.empty()) {
      const cadence::RunRecord& earlier = chosenRun(first, options.earlier, options.tables.front());
      std::cout << "earlier: " << describe(earlier) << '\n';
      changes = cadence::compareRuns(earlier, later);
    } else {
      std::cout << "earlier: the latest earlier run of the same type for each window\n";
      // The whole table is passed, as each window may find its earlier rate in a different run;
      // hence the general "earlier" line above instead of one run's description.
      changes = cadence::compareWithHistory(first, later);
    }
    std::cout << "this:    " << describe(later) << '\n';
  }
  printChanges(changes);

  std::size_t compared = 0, flagged = 0;
  for (const auto& c : changes) {
    // Adds 1 for a window that had an earlier rate and 0 otherwise, so the total can be below the
    // number of rows.
    compared += c.earlierRate.has_value();
    flagged += c.flagged;
  }
  std::cout << compared << " of " << changes.size() << " windows compared, " << flagged
            << " flagged\n";
  const std::optional<double> fall = cadence::largestFlaggedFall(changes);
  // The test is strict and uses the unrounded fall: exactly 5 passes a limit of 5, while 5.04
  // fails it although both are printed as 5.0%. With no flagged fall the optional is empty and the
  // status is 0.
  if (fall && *fall > options.maxFall) {
    std::cout << "regression: a flagged fall of " << fixed(*fall, 1) << "% exceeds the limit of "
              << fixed(options.maxFall, 1) << "%\n";
    return 1;
  }
  return 0;
}
