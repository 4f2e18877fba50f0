/*
 * Joins a window's two possible marks into one text, with cut replies named first.
 */
#include "results/window_mark.h"

namespace cadence {

std::string windowMark(const WindowRecord& window) {
  std::string mark = window.cutReplies > 0 ? "replies cut" : "";
  if (window.aboveLineLimit) mark += mark.empty() ? "above line limit" : "; above line limit";
  return mark;
}

}  // namespace cadence
