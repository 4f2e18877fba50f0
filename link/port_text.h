#pragma once
// The port text of the module port and its opening: "com" + port + the rate of a baud
// table row + the line options.

#include <string>

namespace cadence {

class Run;

/// The options of every opening of the module port: no parity, 8 data bits, 1 stop bit,
/// RTS off (DTR on), DSR, CTS and CD neither waited for nor tested.
inline constexpr const char* kPortOptions = ",n,8,1,rs,ds,cs,cd";

/// The baud table row every exchange of the baud change runs at (9600 baud).
inline constexpr float kBaudChangeRow = 2;

/// The port text for a baud table row: "com" + port + rate + options.
std::string portText(const Run& run, float baudRow);

/// Checks that the device of the module port is there, by the port text of the baud
/// change; the baud table need not be loaded yet.
void checkModulePort(Run& run);

/// Closes the module port if open and opens it at the rate of a baud table row.
void openModulePort(Run& run, float baudRow);

}  // namespace cadence
