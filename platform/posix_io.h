#pragma once
// Plain descriptor output shared by the console, the terminal mode and the bell.

#include <string_view>

namespace cadence {

/// Writes every byte, going on after signals and waiting out a descriptor that is
/// non-blocking and full. Returns 0, or the errno of the failure.
int writeAll(int fd, std::string_view bytes);

}  // namespace cadence
