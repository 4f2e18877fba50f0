#include "results/earlier_run.h"

#include <cmath>
#include <limits>
#include <tuple>

namespace cadence {

namespace {

// z of the 90th percentile of a normal distribution: p90 - p50 is this many standard
// deviations of the exchange time.
constexpr double kP90Sigmas = 1.2816;
// A change is flagged beyond this many standard deviations of the difference of two rates.
constexpr double kFlagSigmas = 3.0;

using WindowKey = std::tuple<bool, unsigned, std::string, std::string>;

WindowKey keyOf(const WindowRecord& w) { return {w.checksumPass, w.baud, w.label, w.command}; }

bool sameModule(const std::string& a, const std::string& b) {
  return a.empty() || b.empty() || a == b;
}

// The windows of the table by what they measured, each with its run's place in the table
// (runs in the order they first appear) and module type.
class PastIndex {
 public:
  explicit PastIndex(const PastRuns& past) {
    for (const RunFacts& run : past.runs) moduleOf_[run.runStart] = run.moduleType;
    for (std::size_t row = 0; row < past.windows.size(); ++row) {
      const WindowRecord& w = past.windows[row];
      const auto [at, fresh] = orderOf_.try_emplace(w.runStart, orderOf_.size());
      byKey_[keyOf(w)].push_back({row, at->second, &w});
    }
  }

  std::size_t orderOf(const std::string& runStart) const {
    const auto at = orderOf_.find(runStart);
    return at == orderOf_.end() ? std::numeric_limits<std::size_t>::max() : at->second;
  }

  const std::string& moduleOf(const std::string& runStart) const {
    static const std::string kUnknown;
    const auto at = moduleOf_.find(runStart);
    return at == moduleOf_.end() ? kUnknown : at->second;
  }

  // The latest window like `w` of a run before `order`, among the rows before `beforeRow`.
  const WindowRecord* comparable(const WindowRecord& w, const std::string& module,
                                 std::size_t order, std::size_t beforeRow) const {
    const auto found = byKey_.find(keyOf(w));
    if (found == byKey_.end()) return nullptr;
    for (auto it = found->second.rbegin(); it != found->second.rend(); ++it) {
      if (it->row >= beforeRow || it->order >= order) continue;
      if (sameModule(moduleOf(it->window->runStart), module)) return it->window;
    }
    return nullptr;
  }

 private:
  struct Entry {
    std::size_t row, order;
    const WindowRecord* window;
  };
  std::map<std::string, std::size_t> orderOf_;
  std::map<std::string, std::string> moduleOf_;
  std::map<WindowKey, std::vector<Entry>> byKey_;
};

}  // namespace

double rateNoise(const WindowRecord& w) {
  if (w.exchanges == 0 || !(w.elapsedSeconds > 0)) return std::numeric_limits<double>::infinity();
  const double n = static_cast<double>(w.exchanges);
  // The window's length is the sum of its n exchange intervals, so the rate n / T varies
  // as the interval's spread over the root of n; the exchange times' spread stands for
  // the interval's.
  const double meanInterval = w.elapsedSeconds / n;
  const double spread = w.latency.count > 1
                            ? std::max(0.0, w.latency.p90Ms - w.latency.p50Ms) / 1000.0 / kP90Sigmas
                            : 0.0;
  const double fromSpread = w.rate * spread / meanInterval / std::sqrt(n);
  // Where a window cuts an exchange, the count is off by up to one.
  const double fromCount = 1.0 / w.elapsedSeconds;
  return std::hypot(fromSpread, fromCount);
}

WindowChange windowChange(const WindowRecord& earlier, const WindowRecord& now) {
  WindowChange change;
  change.earlierRunStart = earlier.runStart;
  change.earlierRate = earlier.rate;
  change.thisRate = now.rate;
  if (earlier.rate > 0 && std::isfinite(earlier.rate))
    change.changePercent = (now.rate - earlier.rate) / static_cast<double>(earlier.rate) * 100.0;
  else
    change.changePercent = std::numeric_limits<double>::quiet_NaN();
  const double noise = std::hypot(rateNoise(earlier), rateNoise(now));
  change.flagged = std::isfinite(change.changePercent) &&
                   std::fabs(static_cast<double>(now.rate) - earlier.rate) > kFlagSigmas * noise;
  return change;
}

std::vector<std::optional<WindowChange>> changesAgainstEarlier(const PastRuns& past,
                                                               const RunRecord& run) {
  const PastIndex index(past);
  std::vector<std::optional<WindowChange>> changes;
  for (const WindowRecord& w : run.windows) {
    // Rows of this run already in the table (its start found there) are not earlier.
    const WindowRecord* earlier = index.comparable(
        w, run.facts.moduleType, index.orderOf(run.facts.runStart), past.windows.size());
    changes.push_back(earlier ? std::optional(windowChange(*earlier, w)) : std::nullopt);
  }
  return changes;
}

std::map<std::string, std::vector<std::optional<WindowChange>>> changesOfPastRuns(
    const PastRuns& past) {
  const PastIndex index(past);
  std::map<std::string, std::vector<std::optional<WindowChange>>> changes;
  for (std::size_t row = 0; row < past.windows.size(); ++row) {
    const WindowRecord& w = past.windows[row];
    const WindowRecord* earlier =
        index.comparable(w, index.moduleOf(w.runStart), index.orderOf(w.runStart), row);
    changes[w.runStart].push_back(earlier ? std::optional(windowChange(*earlier, w))
                                          : std::nullopt);
  }
  return changes;
}

}  // namespace cadence
