#include "results/rate_comparison.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "results/table_reader.h"
#include "results/window_mark.h"
#include "state/latency_histogram.h"

namespace cadence {

namespace {

constexpr double kInfinite = std::numeric_limits<double>::infinity();

bool sameWindow(const WindowRecord& a, const WindowRecord& b) {
  return a.checksumPass == b.checksumPass && a.baud == b.baud && a.command == b.command;
}

const WindowRecord* windowLike(const RunRecord& run, const WindowRecord& window) {
  for (const WindowRecord& w : run.windows)
    if (sameWindow(w, window)) return &w;
  return nullptr;
}

WindowChange change(const WindowRecord& window, const WindowRecord* earlier,
                    const std::string& earlierStart) {
  WindowChange c;
  c.checksumPass = window.checksumPass;
  c.baud = window.baud;
  c.label = window.label;
  c.command = window.command;
  c.rate = window.rate;
  c.mark = windowMark(window);
  if (!earlier) return c;
  c.earlierRate = earlier->rate;
  c.earlierRunStart = earlierStart;
  if (*c.earlierRate != 0) c.changePercent = (c.rate - *c.earlierRate) / *c.earlierRate * 100;
  c.noise = std::hypot(rateNoise(window).total, rateNoise(*earlier).total);
  // A window whose rate is no real figure of the module (replies cut, above the line) is
  // set beside the other, but never flagged: its change says nothing of the module.
  const bool real = c.mark.empty() && windowMark(*earlier).empty();
  c.earlierMarked = !windowMark(*earlier).empty();
  c.newlyMarked = !c.mark.empty() && !c.earlierMarked;
  c.flagged =
      real && std::isfinite(c.noise) && std::abs(c.rate - *c.earlierRate) > kFlagSigmas * c.noise;
  return c;
}

// The runs of `history` whose start reads as an instant, latest first; equal instants
// keep the later place in `history` first.
struct Dated {
  std::int64_t start;
  std::size_t place;
};

std::vector<Dated> latestFirst(const std::vector<RunRecord>& history) {
  std::vector<Dated> dated;
  for (std::size_t i = 0; i < history.size(); ++i)
    if (const auto start = runStartMilliseconds(history[i].facts.runStart))
      dated.push_back({*start, i});
  std::sort(dated.begin(), dated.end(), [](const Dated& a, const Dated& b) {
    return a.start != b.start ? a.start > b.start : a.place > b.place;
  });
  return dated;
}

}  // namespace

RateNoise rateNoise(const WindowRecord& w) {
  RateNoise noise;
  if (w.exchanges == 0 || !(w.elapsedSeconds > 0)) {
    noise.spread = noise.stall = noise.count = noise.total = kInfinite;
    return noise;
  }
  const double rate = w.rate;
  const double n = static_cast<double>(w.exchanges);
  // One exchange more or fewer in the same time.
  noise.count = 1 / w.elapsedSeconds;
  if (w.latency.count > 0) {
    // A robust standard deviation of the exchange times, at least what the histogram can
    // tell apart: quantiles in one bucket (1/128 of its value wide) show no spread at all.
    const double resolutionMs =
        w.latency.p50Ms / (static_cast<double>(kLatencySubBuckets) * std::sqrt(12.0));
    const double sigmaMs = std::max((w.latency.p90Ms - w.latency.p50Ms) / kP90Sigmas, resolutionMs);
    // The window's time is the sum of n exchange times, so its standard deviation is
    // sigma * sqrt(n); the rate n / T moves by rate^2 / n per second of T.
    noise.spread = rate * rate * (sigmaMs / 1000) / std::sqrt(n);
    // Stalls (the scheduler, another program, a slow reply now and then) lie beyond the
    // percentiles but lengthen T all the same. The time they cost is what T holds beyond
    // n median exchanges; taken as a random number of stalls each at most as long as the
    // slowest exchange's excess d, that loss L varies by sqrt(L * d).
    const double lostSeconds = std::max(w.elapsedSeconds - n * w.latency.p50Ms / 1000, 0.0);
    const double stallSeconds = std::max(w.latency.maxMs - w.latency.p50Ms, 0.0) / 1000;
    noise.stall = rate * std::sqrt(lostSeconds * stallSeconds) / w.elapsedSeconds;
  }
  noise.total = std::sqrt(noise.spread * noise.spread + noise.stall * noise.stall +
                          noise.count * noise.count);
  return noise;
}

std::vector<WindowChange> compareRuns(const RunRecord& earlier, const RunRecord& current) {
  std::vector<WindowChange> changes;
  for (const WindowRecord& window : current.windows)
    changes.push_back(change(window, windowLike(earlier, window), earlier.facts.runStart));
  return changes;
}

std::vector<WindowChange> compareWithHistory(const std::vector<RunRecord>& history,
                                             const RunRecord& current) {
  // The runs that may be compared with: those that started before `current` and are of
  // its module type, latest first.
  std::vector<const RunRecord*> candidates;
  if (const auto start = runStartMilliseconds(current.facts.runStart)) {
    std::size_t place = history.size();
    for (std::size_t i = 0; i < history.size(); ++i)
      if (sameRun(history[i].facts, current.facts)) place = i;
    for (const Dated& d : latestFirst(history)) {
      const RunRecord& run = history[d.place];
      const bool before = d.start < *start || (d.start == *start && d.place < place);
      if (before && !sameRun(run.facts, current.facts) &&
          run.facts.moduleType == current.facts.moduleType)
        candidates.push_back(&run);
    }
  }
  std::vector<WindowChange> changes;
  for (const WindowRecord& window : current.windows) {
    const WindowRecord* earlier = nullptr;
    const RunRecord* from = nullptr;
    for (const RunRecord* run : candidates) {
      if ((earlier = windowLike(*run, window))) {
        from = run;
        break;
      }
    }
    changes.push_back(change(window, earlier, from ? from->facts.runStart : std::string()));
  }
  return changes;
}

const RunRecord* latestRun(const std::vector<RunRecord>& history) {
  const std::vector<Dated> dated = latestFirst(history);
  if (!dated.empty()) return &history[dated.front().place];
  return history.empty() ? nullptr : &history.back();
}

ChangeSummary summarise(const std::vector<WindowChange>& changes) {
  ChangeSummary summary;
  std::vector<double> percents;
  for (const WindowChange& change : changes) {
    if (!change.changePercent) continue;
    percents.push_back(*change.changePercent);
    summary.flagged += change.flagged;
  }
  summary.compared = percents.size();
  if (!percents.empty()) {
    std::sort(percents.begin(), percents.end());
    const std::size_t n = percents.size();
    summary.medianPercent = n % 2 ? percents[n / 2] : (percents[n / 2 - 1] + percents[n / 2]) / 2;
  }
  summary.largestFallPercent = largestFlaggedFall(changes);
  return summary;
}

std::optional<double> largestFlaggedFall(const std::vector<WindowChange>& changes) {
  std::optional<double> largest;
  for (const WindowChange& c : changes) {
    if (!c.flaggedFall() || !c.changePercent) continue;
    largest = std::max(largest.value_or(0), -*c.changePercent);
  }
  return largest;
}

}  // namespace cadence
