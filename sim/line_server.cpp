#include "line_server.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>

#include "line_timing.h"

namespace n7sim {
namespace {

// A rate the port does not report (B0, say) is timed as the port's opening rate.
constexpr unsigned kFallbackBaud = 9600;

// A reply written later than this past its due time is the simulator's own lateness (it woke
// late, or was stopped): logged, and counted in the summary at the end.
constexpr std::int64_t kLateNs = 100'000;

// How long a break may wait for the monitor to carry it out.
constexpr double kMonitorTimeoutSeconds = 2.0;

std::int64_t nanosecondsOf(double milliseconds) {
  return static_cast<std::int64_t>(std::llround(milliseconds * 1e6));
}

ReplyRules replyRulesOf(const Options& o) {
  ReplyRules rules;
  rules.type = o.type;
  rules.typeFixed = o.typeFixed;
  rules.refuseConfig = o.refuseConfig;
  rules.refuseFormat = o.refuseFormat;
  rules.comma = o.comma;
  return rules;
}

}  // namespace

LineServer::LineServer(const Options& options, PseudoTerminal& line, ExchangeLog* log,
                       std::int64_t startNs)
    : options_(options),
      line_(line),
      log_(log),
      startNs_(startNs),
      thinkTime_(nanosecondsOf(options.turnaroundMs), nanosecondsOf(options.jitterMs),
                 options.seed),
      needClock_(options.lineEmulation || log != nullptr || !thinkTime_.alwaysZero() ||
                 !options.breakAtSeconds.empty()),
      needBaud_(options.lineEmulation || log != nullptr),
      responder_(replyRulesOf(options)),
      noise_(static_cast<std::uint32_t>(options.seed * 2654435761u)) {
  reply_.reserve(64);
  for (auto& out : queue_) out.wire.reserve(64);
}

int LineServer::run(const sigset_t& waitMask, const volatile std::sig_atomic_t& stop) {
  waitMask_ = &waitMask;
  stop_ = &stop;
  char buffer[512];
  while (!stop && !hungUp_) {
    timespec timeout{};
    timespec* timeoutArg = nullptr;
    if (queueCount_ > 0) {
      const std::int64_t now = monotonicNs();
      const std::int64_t remaining = queue_[queueHead_].dueNs - now;
      if (remaining <= 0) {
        sendDue(now);
        continue;
      }
      timeout = toTimespec(remaining);
      timeoutArg = &timeout;
    }

    pollfd pfd{line_.master(), POLLIN, 0};
    const int ready = ::ppoll(&pfd, 1, timeoutArg, &waitMask);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return 1;
    }
    if (ready > 0) {
      if (pfd.revents & POLLIN) {
        const ssize_t n = ::read(line_.master(), buffer, sizeof buffer);
        if (n > 0) {
          const std::int64_t now = needClock_ ? monotonicNs() : 0;
          for (ssize_t i = 0; i < n && !hungUp_; ++i) {
            if (framer_.feed(buffer[i], now))
              handleCommand(framer_.command(), framer_.firstByteNs(), now);
          }
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
          pauseAfterLineError();
        }
      } else if (pfd.revents & (POLLHUP | POLLERR)) {
        pauseAfterLineError();
      }
    }
    if (queueCount_ > 0 && !hungUp_) sendDue(monotonicNs());
  }
  return 0;
}

// The master reports EIO or a hangup while no slave descriptor is open. The simulator keeps its
// own, so this should not happen; if it does, wait a little instead of spinning on it.
void LineServer::pauseAfterLineError() {
  const timespec pause{0, 50'000'000};
  ::ppoll(nullptr, 0, &pause, waitMask_);
}

void LineServer::handleCommand(std::string_view command, std::int64_t firstByteNs,
                               std::int64_t nowNs) {
  ++commandCount_;
  const unsigned baud = needBaud_ ? line_.currentBaud() : 0;
  const unsigned timingBaud = baud != 0 ? baud : kFallbackBaud;

  // The command is on the line from its first byte's arrival: the time the pseudo-terminal
  // took to bring it is no part of the line's, and shows as the module's turnaround.
  std::int64_t completeNs = nowNs;
  if (options_.lineEmulation) {
    const std::int64_t onLine = firstByteNs + lineTimeNs(command.size() + 1, timingBaud);
    if (onLine > completeNs) completeNs = onLine;
  }

  const bool silent = options_.silentAfter && commandCount_ > *options_.silentAfter;
  const bool replies = !silent && responder_.answer(command, reply_);
  const bool lastCommand = options_.hangupAfter && commandCount_ == *options_.hangupAfter;
  if (log_) log_->record(completeNs - startNs_, baud, command, replies, reply_);
  sendBreakIfDue(completeNs, baud, replies);
  unplugIfDue(completeNs, baud, replies);
  if (!replies && !lastCommand) return;

  if (queueCount_ == kQueueSize) {
    // A tester that floods the line without reading loses replies, as it would on a real one.
    if (lastCommand) hangUp();
    return;
  }
  Outgoing& out = queue_[(queueHead_ + queueCount_) % kQueueSize];
  out.wire.clear();
  out.hangUpAfter = lastCommand;
  std::int64_t dueNs = completeNs;
  if (replies) {
    // Noise goes only before data replies: acknowledgements stay clean, so a noisy line
    // disturbs what is measured and not the configuration of the module.
    if (options_.noise && !reply_.empty() && reply_[0] == '>') noise_.appendTo(out.wire);
    out.wire.append(reply_);
    out.wire.push_back('\r');
    if (options_.crlf) out.wire.push_back('\n');

    std::int64_t startNs = completeNs + thinkTime_.nextNs();
    if (lineFreeNs_ > startNs) startNs = lineFreeNs_;
    dueNs = startNs;
    if (options_.lineEmulation) dueNs += lineTimeNs(out.wire.size(), timingBaud);
    lineFreeNs_ = dueNs;
  }
  out.dueNs = dueNs;

  if (queueCount_ == 0 && dueNs <= nowNs) {
    transmit(out, nowNs);  // nothing to wait for: the fast path of --instant
    return;
  }
  ++queueCount_;
}

// A break goes out before the reply, while the tester waits for it: it falls inside that
// exchange, and so inside the sampling window the exchange belongs to.
void LineServer::sendBreakIfDue(std::int64_t commandNs, unsigned baud, bool replies) {
  if (firstCommandNs_ < 0) firstCommandNs_ = commandNs;
  const std::vector<double>& times = options_.breakAtSeconds;
  if (!replies || breaksSent_ == times.size() ||
      commandNs - firstCommandNs_ < static_cast<std::int64_t>(times[breaksSent_] * 1e9))
    return;
  ++breaksSent_;
  const std::string failure = sendMonitorBreak(options_.breakMonitor, kMonitorTimeoutSeconds);
  if (!failure.empty()) {
    std::fprintf(stderr, "n7sim: break not sent: %s\n", failure.c_str());
    return;
  }
  if (log_) log_->recordBreak(commandNs - startNs_, baud);  // in step with the command's line
}

// As a break: the adapter goes while the tester waits for the reply to this command.
void LineServer::unplugIfDue(std::int64_t commandNs, unsigned baud, bool replies) {
  if (firstCommandNs_ < 0) firstCommandNs_ = commandNs;
  if (!replies || unplugged_ || !options_.unplugAtSeconds ||
      commandNs - firstCommandNs_ < static_cast<std::int64_t>(*options_.unplugAtSeconds * 1e9))
    return;
  unplugged_ = true;
  const std::string failure = sendMonitorUnplug(options_.unplugMonitor, kMonitorTimeoutSeconds);
  if (!failure.empty()) {
    std::fprintf(stderr, "n7sim: adapter not pulled: %s\n", failure.c_str());
    return;
  }
  if (log_) log_->recordEvent(commandNs - startNs_, baud, "UNPLUG");
}

void LineServer::sendDue(std::int64_t nowNs) {
  while (queueCount_ > 0 && !hungUp_ && queue_[queueHead_].dueNs <= nowNs) {
    transmit(queue_[queueHead_], nowNs);
    queueHead_ = (queueHead_ + 1) % kQueueSize;
    --queueCount_;
  }
}

void LineServer::transmit(Outgoing& out, std::int64_t nowNs) {
  if (!out.wire.empty()) {
    // Non-blocking: what the tester's side cannot take now is lost, as on a real line.
    const ssize_t written = ::write(line_.master(), out.wire.data(), out.wire.size());
    (void)written;
    if (needClock_) noteLateness(nowNs - out.dueNs, nowNs);
  }
  if (out.hangUpAfter) hangUp();
}

void LineServer::noteLateness(std::int64_t lateNs, std::int64_t nowNs) {
  ++lateness_.replies;
  if (lateNs <= 0) return;
  lateness_.totalNs += lateNs;
  if (lateNs > lateness_.mostNs) lateness_.mostNs = lateNs;
  if (lateNs <= kLateNs) return;
  ++lateness_.late;
  if (log_) log_->recordLate(nowNs - startNs_, line_.currentBaud(), lateNs);
}

std::string LineServer::latenessSummary() const {
  const Lateness& l = lateness_;
  char text[200];
  std::snprintf(
      text, sizeof text,
      "%lu replies, late by %.1f us on average and %.3f ms at most; %lu later than "
      "%.1f ms",
      l.replies,
      l.replies ? static_cast<double>(l.totalNs) / 1e3 / static_cast<double>(l.replies) : 0.0,
      static_cast<double>(l.mostNs) / 1e6, l.late, static_cast<double>(kLateNs) / 1e6);
  return text;
}

// Closing the master at once would throw away the last reply, still on its way to the tester.
// Wait until the tester has read it (or a short bound has passed), then close.
void LineServer::hangUp() {
  const std::int64_t settleNs = 20'000'000;
  const std::int64_t boundNs = 500'000'000;
  const std::int64_t beginNs = monotonicNs();
  const timespec step{0, 5'000'000};
  while (!*stop_) {
    const std::int64_t elapsed = monotonicNs() - beginNs;
    if (elapsed >= boundNs || (elapsed >= settleNs && line_.unreadBySlave() == 0)) break;
    ::ppoll(nullptr, 0, &step, waitMask_);
  }
  line_.hangUp();
  hungUp_ = true;
}

}  // namespace n7sim
