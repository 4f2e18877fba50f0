#pragma once
// Plain descriptor output shared by the console, the terminal mode and the bell.

#include <string_view>

namespace cadence {

/// Writes every byte, going on after signals and waiting out a descriptor that is
/// non-blocking and full. Returns 0, or the errno of the failure.
int writeAll(int fd, std::string_view bytes);

/// Writes what the descriptor takes, going on after signals; `bytes` keeps what is left.
/// On a non-blocking descriptor it never waits. Returns 0 once all went, EAGAIN when the
/// descriptor is full, or the errno of the failure.
int writeAvailable(int fd, std::string_view& bytes);

/// A descriptor of its own, non-blocking, on the same terminal or pipe as `fd`, so that
/// a write can wait for room where signals get in without changing how the descriptor
/// the program was given (and shares with the shell) behaves. -1 for anything else (a
/// file, a socket) or when it cannot be opened.
int reopenNonBlocking(int fd);

}  // namespace cadence
