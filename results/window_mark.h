#pragma once
// The words the results files give a window whose rate is no real figure of the module.

#include <string>

#include "state/window_record.h"

namespace cadence {

/// Why a window's rate is no real figure of the module: "replies cut" (see
/// WindowRecord::cutReplies), "above line limit", both joined by "; ", or "" for a window
/// whose rate is one.
std::string windowMark(const WindowRecord& window);

}  // namespace cadence
