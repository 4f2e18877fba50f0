#include "results/history.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <tuple>

#include "results/table_reader.h"

namespace cadence {

History readHistory(InputFile* windows, InputFile* runs, const RunFacts& current) {
  History history;
  // The runs of the runs table, and those of them of the current module type, by their
  // keys (sorted, for look-ups): a number a run, whatever the tables' size.
  std::vector<std::uint64_t> recorded, ofType;
  if (runs) {
    readRunsTable(
        *runs,
        [&](RunFacts&& facts) {
          const std::uint64_t key = runKey(facts.host, facts.runStart);
          recorded.push_back(key);
          if (facts.moduleType == current.moduleType) ofType.push_back(key);
        },
        history.problems);
  }
  std::sort(recorded.begin(), recorded.end());
  std::sort(ofType.begin(), ofType.end());
  const auto holds = [](const std::vector<std::uint64_t>& keys, std::uint64_t key) {
    return std::binary_search(keys.begin(), keys.end(), key);
  };
  if (!windows) return history;
  const std::optional<std::int64_t> now = runStartMilliseconds(current.runStart);
  // Of each kind of window, the latest of an earlier run of the type: its start and place.
  struct Latest {
    std::int64_t start;
    std::size_t place;
    WindowRecord window;
  };
  std::map<std::tuple<bool, unsigned, std::string>, Latest> latest;
  std::set<std::uint64_t> unended;
  std::size_t place = 0;
  readWindowTable(
      *windows,
      [&](WindowRecord&& w) {
        ++place;
        const std::uint64_t key = runKey(w.host, w.runStart);
        if (!holds(recorded, key)) {
          if (unended.insert(key).second) {
            RunFacts facts;
            facts.runStart = w.runStart;
            facts.host = w.host;
            history.unended.push_back(std::move(facts));
          }
          return;
        }
        const std::optional<std::int64_t> start = runStartMilliseconds(w.runStart);
        if (!holds(ofType, key) || !now || !start || *start >= *now || sameRun(w, current)) return;
        auto [at, added] = latest.try_emplace({w.checksumPass, w.baud, w.command},
                                              Latest{*start, place, WindowRecord{}});
        if (!added && at->second.start > *start) return;
        at->second = Latest{*start, place, std::move(w)};
      },
      history.problems);
  // The windows kept, gathered by their runs.
  std::map<std::pair<std::string, std::string>, std::size_t> runOf;
  for (auto& [kind, kept] : latest) {
    const auto [at, added] =
        runOf.try_emplace({kept.window.host, kept.window.runStart}, history.comparable.size());
    if (added) {
      history.comparable.emplace_back();
      RunFacts& facts = history.comparable.back().facts;
      facts.runStart = kept.window.runStart;
      facts.host = kept.window.host;
      facts.moduleType = current.moduleType;
    }
    history.comparable[at->second].windows.push_back(std::move(kept.window));
  }
  return history;
}

}  // namespace cadence
