#pragma once
// Line settings of the module port, parsed in one place from the port text
// "com" + n + ":" + rate + options (for example "com2:9600,n,8,1,rs,ds,cs,cd").

#include <string>

namespace cadence {

struct PlatformSettings;

enum class Parity { None, Even, Odd };

/// Bits one character takes on the module line, which is always opened without parity, with
/// 8 data bits and 1 stop bit: a start bit, 8 data bits and a stop bit.
inline constexpr unsigned kBitsPerCharacter = 10;

struct LineSettings {
  std::string device;         ///< the serial device behind COMn
  std::string deviceSetting;  ///< the variable that names it ("N7_COM2")
  unsigned baud = 0;
  Parity parity = Parity::None;
  int dataBits = 8;
  int stopBits = 1;
  bool rtsOn = true;  ///< "rs" turns RTS off
  bool dtrOn = true;  ///< DTR is on while the port is open
};

/// Parses the port text; an unsupported port, rate or option throws FatalError
/// naming the text, never a silent default.
LineSettings parsePortText(const std::string& text, const PlatformSettings& platform);

/// Whether `baud` is one of the rates the module link uses (300 to 19200).
bool supportedBaud(unsigned baud);

}  // namespace cadence
