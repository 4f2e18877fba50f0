/*
 * Turns a port text into line settings: the part before the colon picks the device from the
 * platform settings, the part after it is split at commas and read by position, rate first, then
 * parity, data bits and stop bits, then options in whatever order. An empty item after the rate
 * keeps the default of its field. The first item that does not fit throws, so a caller gets
 * complete settings or none.
 */
#include "platform/line_settings.h"

#include <cctype>
#include <vector>

#include "platform/errors.h"
#include "platform/platform_settings.h"

namespace cadence {

namespace {

// Starts with one item, so the result is never empty. Blanks are dropped and letters lowered:
// "9600,N,,1" gives "9600", "n", "" and "1".
std::vector<std::string> splitCommas(const std::string& text) {
  std::vector<std::string> items(1);
  for (char c : text) {
    if (c == ',') {
      items.emplace_back();
    } else if (c != ' ') {
      items.back() += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
  }
  return items;
}

bool allDigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

bool supportedBaud(unsigned baud) {
  switch (baud) {
    case 300:
    case 600:
    case 1200:
    case 2400:
    case 4800:
    case 9600:
    case 19200: return true;
    default: return false;
  }
}

LineSettings parsePortText(const std::string& text, const PlatformSettings& platform) {
  auto bad = [&](const std::string& what) {
    return FatalError("Bad port settings (" + what + ")", text);
  };
  const auto colon = text.find(':');
  // The shortest names that can match, such as "com1", put the colon at index 4.
  if (colon == std::string::npos || colon < 4) throw bad("no port");
  std::string name;
  for (std::size_t i = 0; i < colon; ++i)
    name += static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
  LineSettings s;
  if (name == "com1") {
    s.device = platform.com1;
    s.deviceSetting = "N7_COM1";
  } else if (name == "com2") {
    s.device = platform.com2;
    s.deviceSetting = "N7_COM2";
  } else {
    throw FatalError("Device unavailable", text);
  }

  std::vector<std::string> items = splitCommas(text.substr(colon + 1));
  if (items.size() < 1 || !allDigits(items[0])) throw bad("rate");
  // The limit of six digits keeps stoul from throwing out_of_range on a long run of digits; the
  // highest rate needs five.
  if (items[0].size() > 6) throw bad("rate " + items[0]);
  s.baud = static_cast<unsigned>(std::stoul(items[0]));
  if (!supportedBaud(s.baud)) throw bad("rate " + items[0]);

  if (items.size() > 1 && !items[1].empty()) {
    if (items[1] == "n")
      s.parity = Parity::None;
    else if (items[1] == "e")
      s.parity = Parity::Even;
    else if (items[1] == "o")
      s.parity = Parity::Odd;
    else
      throw bad("parity " + items[1]);
  }
  if (items.size() > 2 && !items[2].empty()) {
    if (items[2] == "7" || items[2] == "8")
      s.dataBits = items[2][0] - '0';
    else
      throw bad("data bits " + items[2]);
  }
  if (items.size() > 3 && !items[3].empty()) {
    if (items[3] == "1" || items[3] == "2")
      s.stopBits = items[3][0] - '0';
    else
      throw bad("stop bits " + items[3]);
  }
  for (std::size_t i = 4; i < items.size(); ++i) {
    const std::string& option = items[i];
    if (option == "rs") {
      s.rtsOn = false;
    } else if (option.size() >= 2 &&
               (option.compare(0, 2, "ds") == 0 || option.compare(0, 2, "cs") == 0 ||
                option.compare(0, 2, "cd") == 0)) {
      // DSR, CTS and CD are never waited for; only a zero or empty time-out means that.
      const std::string value = option.substr(2);
      // Zeros count as empty: "cs" and "cs0" pass, "cs500" throws.
      if (!value.empty() && value.find_first_not_of('0') != std::string::npos)
        throw bad("option " + option);
    } else if (!option.empty()) {
      throw bad("option " + option);
    }
  }
  return s;
}

}  // namespace cadence
