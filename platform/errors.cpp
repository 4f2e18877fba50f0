/*
 * Maps an errno value to the standard message for a failed file operation, grouping codes with a
 * like cause; one outside the groups keeps the system's own text in parentheses.
 */
#include "platform/errors.h"

#include <cerrno>
#include <cstring>

namespace cadence {

std::string fileErrorMessage(int error) {
  switch (error) {
    case ENOENT: return "File not found";
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return "Disk full";
    case EACCES:
    case EPERM:
    case EROFS: return "Permission denied";
    case EIO:
    case ENXIO:
    case ENODEV:
    case ENOTDIR: return "Disk not ready";
    case EISDIR: return "Is a directory, not a file";
    default: return std::string("Device I/O error (") + std::strerror(error) + ")";
  }
}

}  // namespace cadence
