#pragma once
// Writing to a descriptor without blocking, shared by the console, the serial port and the
// files: each caller waits for room as its own device needs.

#include <string_view>

namespace cadence {

/// The one loop that writes bytes to a descriptor: writes what it takes, going on after
/// signals; `bytes` keeps what is left. On a non-blocking descriptor it never waits, so
/// each caller waits for room as its own device needs. Returns 0 once all went, EAGAIN
/// when the descriptor is full, or the errno of the failure (ENOSPC for a write that took
/// nothing).
int writeAvailable(int fd, std::string_view& bytes);

/// A descriptor of its own, non-blocking, on the same terminal or pipe as `fd`, so that
/// a write can wait for room where signals get in without changing how the descriptor
/// the program was given (and shares with the shell) behaves. -1 for anything else (a
/// file, a socket) or when it cannot be opened.
int reopenNonBlocking(int fd);

}  // namespace cadence
