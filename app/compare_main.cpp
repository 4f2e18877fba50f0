// cadencemeter-compare: a regression gate for a lab's scripts. Compares the rates of two
// runs recorded in the window tables that cadencemeter writes, prints one line per window,
// and fails where it cannot vouch for the later run: a flagged fall beyond a limit, a
// window newly marked, a run that did not complete or a comparison of no window at all.
// The tables are read as streams, twice: once to find the runs, once for their windows.

#include <getopt.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/errors.h"
#include "platform/platform_settings.h"
#include "posix/posix_files.h"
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

// The exit statuses.
constexpr int kPassed = 0;
constexpr int kRegression = 1;
constexpr int kUnusable = 2;
constexpr int kNotVouched = 3;

constexpr const char* kUsage =
    "Usage: cadencemeter-compare [OPTION]... TABLE [TABLE2]\n"
    "\n"
    "Compares the exchange rates of two runs in the window tables that cadencemeter\n"
    "writes into its results folder (N7_RESULTS), one line per window: pass, baud,\n"
    "command, the earlier rate, the later rate, the change and its noise, and a flag\n"
    "where the change lies outside the noise of the two windows (more than 4 times it).\n"
    "\n"
    "With one TABLE: its latest run, each window against the latest earlier run of the\n"
    "same module type that recorded it. With TABLE2: the latest run of TABLE against\n"
    "the latest run of TABLE2; the one that started first is the earlier. The module\n"
    "types and endings come from the runs table beside each.\n"
    "\n"
    "  -e, --earlier=START  the earlier run: the one whose run_start is START (in TABLE)\n"
    "  -l, --later=START    the later run: the one whose run_start is START (in TABLE2,\n"
    "                       or in TABLE when there is one table)\n"
    "  -m, --max-fall=PCT   exit 1 when a flagged change is a fall of more than PCT\n"
    "                       percent (default 5; 0: any flagged fall)\n"
    "  -h, --help           show this text\n"
    "      --version        show the version\n"
    "\n"
    "Exit status: 0 the later run completed, windows were compared, and no flagged fall\n"
    "exceeds the limit; 1 a flagged fall beyond the limit, or a window newly marked\n"
    "(replies cut, above the line limit) against an unmarked earlier one; 2 wrong usage,\n"
    "a table that cannot be read whole, a run not in the table, or runs of different\n"
    "module types; 3 the later run did not complete (module failure, cancelled,\n"
    "interrupted, fatal, or no row in the runs table) or no window was compared.\n";

// After parseOptions, tables holds one or two paths. An empty earlier or later means that no start
// was asked for, and the choice then falls to the latest run or, for earlier with one table, to
// the history.
struct Options {
  std::vector<std::string> tables;
  std::string earlier;
  std::string later;
  double maxFall = kDefaultMaxFall;
};

// Exits after one line on stderr.
[[noreturn]] void fail(const std::string& message, int status = kUnusable) {
  std::cout.flush();
  std::cerr << kProgram << ": " << message << '\n';
  std::exit(status);
}

Options parseOptions(int argc, char** argv) {
  enum { kVersion = 256 };
  static const option kLong[] = {
      {"earlier", required_argument, nullptr, 'e'},  {"later", required_argument, nullptr, 'l'},
      {"max-fall", required_argument, nullptr, 'm'}, {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, kVersion},   {nullptr, 0, nullptr, 0}};
  Options options;
  opterr = 0;  // the messages are ours
  for (;;) {
    const int c = getopt_long(argc, argv, ":e:l:m:h", kLong, nullptr);
    if (c == -1) break;
    // The option just read (getopt_long moves the tables behind the options).
    const std::string given = argv[optind - 1];
    switch (c) {
      case 'h': std::cout << kUsage; std::exit(kPassed);
      case kVersion: std::cout << kProgram << ' ' << CADENCE_VERSION << '\n'; std::exit(kPassed);
      case 'e': options.earlier = optarg; break;
      case 'l': options.later = optarg; break;
      case 'm': {
        const std::string text = optarg;
        const char* end = text.data() + text.size();
        const auto read = std::from_chars(text.data(), end, options.maxFall);
        if (text.empty() || read.ec != std::errc() || read.ptr != end ||
            !std::isfinite(options.maxFall) || options.maxFall < 0)
          fail("--max-fall takes a percentage of 0 or more, not '" + text + "'");
        break;
      }
      case ':': fail(given + " needs a value (see --help)");
      default: fail("unknown option " + given + " (see --help)");
    }
  }
  for (int i = optind; i < argc; ++i) options.tables.push_back(argv[i]);
  if (options.tables.empty() || options.tables.size() > 2)
    fail("give one or two window tables (see --help)");
  return options;
}

// A table file by its path, read as a stream; a file that cannot be read whole ends the
// program with a line naming it and why, so that a gate never passes on part of a table.
class TableFile {
 public:
  explicit TableFile(cadence::Files& files) : files_(files) {}

  /// Opens `path`; null when `optional` and there is no such file.
  std::unique_ptr<cadence::InputFile> open(const std::string& path, bool optional = false) {
    try {
      auto input = files_.openRead({cadence::FileRoot::Current, path, path});
      if (!input && !optional) fail("cannot read " + path + ": no such file");
      return input;
    } catch (const cadence::FatalError& error) {
      fail("cannot read " + path + ": " + error.what());
    }
  }

  /// Reads the table through `read`, ending the program when a read fails or a row
  /// cannot be read.
  template <class Read>
  static void whole(const std::string& path, Read read) {
    std::vector<std::string> problems;
    try {
      read(problems);
    } catch (const cadence::FatalError& error) {
      fail("cannot read " + path + ": " + error.what() + " (part-way through)");
    }
    for (const std::string& problem : problems)
      std::cerr << kProgram << ": " << path << ": " << problem << '\n';
    if (!problems.empty()) std::exit(kUnusable);
  }

 private:
  cadence::Files& files_;
};

// A run as the first reading of a table finds it: only what choosing the runs needs.
struct Found {
  std::int64_t startMs = 0;
  bool dated = false;
  bool recorded = false;  // the runs table has its row
  bool measured = false;  // the window table has windows of it
  std::string moduleType;
};

// A table's runs, by their key, and the facts of those it may have to name.
struct TableRuns {
  std::string path;
  std::string runsPath;  // empty: no runs table beside
  std::unordered_map<std::uint64_t, Found> runs;
  std::unordered_map<std::uint64_t, cadence::RunFacts> facts;  // of chosen candidates only
};

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// The runs of a window table and of the runs table beside it. `wanted` are the starts the
// options name; the facts kept are those of the latest run and of runs that start at one
// of `wanted`.
TableRuns findRuns(TableFile& files, const std::string& path,
                   const std::vector<std::string>& wanted, cadence::RunFacts& latest,
                   std::vector<cadence::RunFacts>& named) {
  TableRuns table;
  table.path = path;
  std::optional<std::int64_t> latestMs;
  const auto consider = [&](const cadence::RunFacts& facts, const Found& found) {
    if (!facts.runStart.empty() &&
        std::find(wanted.begin(), wanted.end(), facts.runStart) != wanted.end()) {
      bool known = false;
      for (const cadence::RunFacts& f : named) known = known || cadence::sameRun(f, facts);
      if (!known) named.push_back(facts);
    }
    // Ties: the later row.
    if (found.dated && (!latestMs || found.startMs >= *latestMs)) {
      latest = facts;
      latestMs = found.startMs;
    }
  };
  const std::string runsName = cadence::runsTableBeside(path.substr(folderOf(path).size()));
  if (!runsName.empty()) {
    const std::string runsPath = folderOf(path) + runsName;
    if (auto input = files.open(runsPath, true)) {
      table.runsPath = runsPath;
      TableFile::whole(runsPath, [&](std::vector<std::string>& problems) {
        cadence::readRunsTable(
            *input,
            [&](cadence::RunFacts&& facts) {
              Found& found = table.runs[cadence::runKey(facts.host, facts.runStart)];
              const auto ms = cadence::runStartMilliseconds(facts.runStart);
              found.dated = ms.has_value();
              found.startMs = ms.value_or(0);
              found.recorded = true;
              found.moduleType = facts.moduleType;
              consider(facts, found);
            },
            problems);
      });
    }
  }
  if (table.runsPath.empty())
    std::cerr << kProgram << ": no runs table beside " << path
              << ", so module types and endings are unknown\n";
  auto input = files.open(path);
  TableFile::whole(path, [&](std::vector<std::string>& problems) {
    cadence::readWindowTable(
        *input,
        [&](cadence::WindowRecord&& w) {
          Found& found = table.runs[cadence::runKey(w.host, w.runStart)];
          if (found.measured) return;
          found.measured = true;
          if (found.recorded) return;
          const auto ms = cadence::runStartMilliseconds(w.runStart);
          found.dated = ms.has_value();
          found.startMs = ms.value_or(0);
          cadence::RunFacts facts;
          facts.runStart = w.runStart;
          facts.host = w.host;
          consider(facts, found);
        },
        problems);
  });
  return table;
}

// The run of the table that `start` names (the latest when empty), which must have windows.
cadence::RunFacts chosenRun(const TableRuns& table, const std::string& start,
                            const cadence::RunFacts& latest,
                            const std::vector<cadence::RunFacts>& named) {
  if (start.empty()) {
    if (table.runs.empty()) fail(table.path + " records no run");
    return latest;
  }
  std::vector<cadence::RunFacts> measured;
  bool any = false;
  for (const cadence::RunFacts& facts : named) {
    if (facts.runStart != start) continue;
    any = true;
    if (table.runs.at(cadence::runKey(facts.host, facts.runStart)).measured)
      measured.push_back(facts);
  }
  if (measured.empty()) {
    if (any) fail("the run started at " + start + " has no windows in " + table.path);
    fail("no run started at " + start + " in " + table.path);
  }
  if (measured.size() > 1) fail("more than one run (on other hosts) started at " + start);
  return measured.front();
}

std::int64_t startOf(const TableRuns& table, const cadence::RunFacts& run) {
  return table.runs.at(cadence::runKey(run.host, run.runStart)).startMs;
}

// The windows a second reading of a window table takes: those of `runs` in their order,
// and with `historyOf` the latest window of each kind of its earlier runs of its type.
struct Windows {
  std::vector<cadence::RunRecord> runs;
  std::vector<cadence::RunRecord> history;
};

Windows readWindows(TableFile& files, const TableRuns& table, std::vector<cadence::RunFacts> runs,
                    const cadence::RunFacts* historyOf) {
  Windows result;
  for (cadence::RunFacts& facts : runs) result.runs.push_back({std::move(facts), {}});
  struct Latest {
    std::int64_t startMs;
    cadence::WindowRecord window;
  };
  std::map<std::tuple<bool, unsigned, std::string>, Latest> latest;
  const std::int64_t laterMs = historyOf ? startOf(table, *historyOf) : 0;
  auto input = files.open(table.path);
  TableFile::whole(table.path, [&](std::vector<std::string>& problems) {
    cadence::readWindowTable(
        *input,
        [&](cadence::WindowRecord&& w) {
          for (cadence::RunRecord& run : result.runs)
            if (cadence::sameRun(w, run.facts)) {
              run.windows.push_back(w);
              return;
            }
          if (!historyOf) return;
          const auto found = table.runs.find(cadence::runKey(w.host, w.runStart));
          if (found == table.runs.end() || !found->second.dated ||
              found->second.startMs >= laterMs || found->second.moduleType != historyOf->moduleType)
            return;
          auto [at, added] = latest.try_emplace({w.checksumPass, w.baud, w.command},
                                                Latest{found->second.startMs, {}});
          if (!added && at->second.startMs > found->second.startMs) return;
          at->second = Latest{found->second.startMs, std::move(w)};
        },
        problems);
  });
  std::map<std::pair<std::string, std::string>, std::size_t> runOf;
  for (auto& [kind, kept] : latest) {
    const auto [at, added] =
        runOf.try_emplace({kept.window.host, kept.window.runStart}, result.history.size());
    if (added) {
      result.history.emplace_back();
      result.history.back().facts.runStart = kept.window.runStart;
      result.history.back().facts.host = kept.window.host;
      result.history.back().facts.moduleType = historyOf->moduleType;
    }
    result.history[at->second].windows.push_back(std::move(kept.window));
  }
  return result;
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

std::string describe(const cadence::RunFacts& run) {
  std::string text = run.runStart;
  if (!run.host.empty()) text += " on " + run.host;
  text += run.moduleType.empty() ? ", module type unknown" : ", type " + run.moduleType;
  text += run.ending.empty() ? ", not ended" : ", " + run.ending;
  return text;
}

void printChanges(const std::vector<cadence::WindowChange>& changes) {
  std::size_t labelWidth = 7;
  for (const auto& c : changes) labelWidth = std::max(labelWidth, c.label.size());
  std::cout << padded("pass", 8, false) << ' ' << padded("baud", 5, true) << "  "
            << padded("command", labelWidth, false) << ' ' << padded("earlier/s", 11, true) << ' '
            << padded("this/s", 11, true) << ' ' << padded("change", 8, true) << ' '
            << padded("noise/s", 8, true) << "  " << padded("flag", 6, false) << "  earlier run\n";
  for (const auto& c : changes) {
    const std::string flag = c.newlyMarked     ? "marked"
                             : !c.flagged      ? ""
                             : c.flaggedFall() ? "fall"
                                               : "rise";
    std::string line =
        padded(c.checksumPass ? "checksum" : "plain", 8, false) + ' ' +
        padded(std::to_string(c.baud), 5, true) + "  " + padded(c.label, labelWidth, false) + ' ' +
        padded(c.earlierRate ? fixed(*c.earlierRate, 3) : "-", 11, true) + ' ' +
        padded(fixed(c.rate, 3), 11, true) + ' ' +
        padded(c.changePercent ? fixed(*c.changePercent, 1) + "%" : "-", 8, true) + ' ' +
        padded(c.earlierRate ? fixed(c.noise, 3) : "-", 8, true) + "  " + padded(flag, 6, false) +
        "  " + (c.mark.empty() ? "" : "(this: " + c.mark + ") ") +
        (c.earlierMarked ? "(earlier: marked) " : "") +
        (c.earlierRate ? c.earlierRunStart : "none");
    std::cout << line << '\n';
  }
}

// Why the later run cannot be vouched for by its ending; empty when it completed.
std::string unfinished(const cadence::RunFacts& later, const TableRuns& table) {
  if (table.runsPath.empty())
    return "its ending is unknown: there is no runs table beside " + table.path;
  if (later.ending.empty()) return "it did not end in order (no row in " + table.runsPath + ")";
  if (later.ending != "completed") return "it ended: " + later.ending;
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = parseOptions(argc, argv);
  const cadence::PlatformSettings settings;
  cadence::PosixFiles posixFiles(settings);
  TableFile files(posixFiles);
  const bool twoTables = options.tables.size() == 2;

  // First reading: the runs of each table, and the ones chosen.
  cadence::RunFacts latestFirst, latestSecond;
  std::vector<cadence::RunFacts> namedFirst, namedSecond;
  const TableRuns first = findRuns(
      files, options.tables.front(),
      twoTables ? std::vector{options.earlier} : std::vector{options.earlier, options.later},
      latestFirst, namedFirst);
  TableRuns second;
  cadence::RunFacts earlier, later;
  bool history = false;
  const TableRuns* earlierTable = &first;
  const TableRuns* laterTable = &first;
  if (twoTables) {
    second = findRuns(files, options.tables.back(), {options.later}, latestSecond, namedSecond);
    earlier = chosenRun(first, options.earlier, latestFirst, namedFirst);
    later = chosenRun(second, options.later, latestSecond, namedSecond);
    laterTable = &second;
  } else {
    later = chosenRun(first, options.later, latestFirst, namedFirst);
    history = options.earlier.empty();
    if (!history) earlier = chosenRun(first, options.earlier, latestFirst, namedFirst);
  }
  // The run that started first is the earlier, whichever was named first.
  if (!history && startOf(*earlierTable, earlier) > startOf(*laterTable, later)) {
    std::swap(earlier, later);
    std::swap(earlierTable, laterTable);
  }
  if (!history && !earlier.moduleType.empty() && !later.moduleType.empty() &&
      earlier.moduleType != later.moduleType)
    fail("the runs are of different module types (" + earlier.moduleType + " and " +
         later.moduleType + "): not compared");

  // Second reading: the windows.
  std::vector<cadence::WindowChange> changes;
  std::cout << "earlier: "
            << (history ? "the latest earlier run of the same type for each window"
                        : describe(earlier))
            << '\n'
            << "this:    " << describe(later) << '\n';
  std::size_t earlierWindows = 0;
  if (history) {
    const Windows windows = readWindows(files, first, {later}, &later);
    for (const auto& run : windows.history) earlierWindows += run.windows.size();
    changes = cadence::compareWithHistory(windows.history, windows.runs.front());
  } else if (earlierTable == laterTable) {
    const Windows windows = readWindows(files, first, {earlier, later}, nullptr);
    earlierWindows = windows.runs.front().windows.size();
    changes = cadence::compareRuns(windows.runs.front(), windows.runs.back());
  } else {
    const Windows before = readWindows(files, *earlierTable, {earlier}, nullptr);
    const Windows after = readWindows(files, *laterTable, {later}, nullptr);
    earlierWindows = before.runs.front().windows.size();
    changes = cadence::compareRuns(before.runs.front(), after.runs.front());
  }
  printChanges(changes);

  // Windows set beside a real figure of the module on both sides.
  std::size_t compared = 0, flagged = 0, newlyMarked = 0, real = 0;
  for (const auto& c : changes) {
    compared += c.earlierRate.has_value();
    flagged += c.flagged;
    newlyMarked += c.newlyMarked;
    real += c.earlierRate && c.mark.empty() && !c.earlierMarked;
  }
  std::cout << compared << " of " << changes.size() << " windows compared, " << flagged
            << " flagged\n";

  // A gate vouches only for what it compared, of a run that completed.
  if (const std::string why = unfinished(later, *laterTable); !why.empty())
    fail("the later run (" + later.runStart + ") did not complete: " + why, kNotVouched);
  if (changes.empty()) fail("no window compared: the later run recorded no window", kNotVouched);
  if (compared == 0) {
    if (history)
      fail("no window compared: no earlier run of module type " +
               (later.moduleType.empty() ? std::string("?") : later.moduleType) +
               " recorded any of the later run's windows",
           kNotVouched);
    fail(std::string("no window compared: the earlier run recorded ") +
             (earlierWindows == 0 ? "no window" : "none of the later run's windows"),
         kNotVouched);
  }
  if (real == 0 && newlyMarked == 0)
    fail(
        "no window compared: every window compared has a marked rate (replies cut, above "
        "the line limit) on one side or both, no figure of the module",
        kNotVouched);
  int status = kPassed;
  if (newlyMarked > 0) {
    std::cout << "regression: " << newlyMarked << " window" << (newlyMarked == 1 ? "" : "s")
              << " newly marked (their rates are no figure of the module) against unmarked "
                 "earlier windows\n";
    status = kRegression;
  }
  const std::optional<double> fall = cadence::largestFlaggedFall(changes);
  if (fall && *fall > options.maxFall) {
    std::cout << "regression: a flagged fall of " << fixed(*fall, 1) << "% exceeds the limit of "
              << fixed(options.maxFall, 1) << "%\n";
    status = kRegression;
  }
  return status;
}
