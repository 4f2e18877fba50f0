/*
 * Words the advice on a receive FIFO trigger, or gives an empty string when the trigger is
 * unknown, at most 1 or within the reply's length. The refusal and the fix are added only when
 * filled in.
 */
#include "results/trigger_advice.h"

namespace cadence {

std::string receiveTriggerAdvice(const AdapterFacts& facts, std::size_t replyCharacters) {
  if (!facts.receiveTriggerBytes || *facts.receiveTriggerBytes <= 1) return {};
  const int trigger = *facts.receiveTriggerBytes;
  // A reply as long as the trigger reaches it: with a trigger of 8, 8 characters give no advice, 7
  // do.
  if (replyCharacters >= static_cast<std::size_t>(trigger)) return {};
  std::string text = "The UART's receive FIFO interrupts only after " + std::to_string(trigger) +
                     " bytes, more than the shortest reply (" + std::to_string(replyCharacters) +
                     " characters): such a reply waits in the FIFO for the UART's receive "
                     "timeout of four character times (about 2 ms at 19200 baud, 17 ms at "
                     "2400), and the results count that wait as the module's turnaround.";
  if (!facts.receiveTriggerRefusal.empty())
    text += " Lowering it for the run failed: " + facts.receiveTriggerRefusal + ".";
  if (!facts.receiveTriggerFix.empty()) text += " " + facts.receiveTriggerFix;
  return text;
}

}  // namespace cadence
