#pragma once
// The report's advice on a UART whose receive FIFO holds short replies back: words for the
// operator from the adapter's facts.

#include <cstddef>
#include <string>

#include "platform/line_diagnostics.h"

namespace cadence {

/// Empty when the receive FIFO trigger is unknown or no longer than `replyCharacters`, the
/// shortest reply of the run with its end character; otherwise a few sentences saying that
/// such replies wait for the UART's receive timeout, which counts as turnaround, and how
/// to lower the trigger (the adapter's receiveTriggerFix).
std::string receiveTriggerAdvice(const AdapterFacts& facts, std::size_t replyCharacters);

}  // namespace cadence
