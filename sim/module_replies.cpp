#include "module_replies.h"

#include "checksum.h"

namespace n7sim {
namespace {

constexpr std::string_view kUnusable = "?00";
constexpr std::string_view kAcknowledge = "!00";

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

bool allHexDigits(std::string_view text) {
  for (char c : text) {
    if (!isHexDigit(c)) return false;
  }
  return true;
}

// Characters an output value may hold: "+050.00", "20.000", "FFF", "A000".
bool isOutputValue(std::string_view text) {
  for (char c : text) {
    if (!isHexDigit(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

const char* typeCodeOf(ModuleType type) {
  switch (type) {
    case ModuleType::Type11: return "00";
    case ModuleType::Type12: return "07";
    case ModuleType::Type13: return "20";
    case ModuleType::Type21: return "30";
    case ModuleType::Type50: return "40";
  }
  return "00";
}

// The type a configuration command's type code names; false for a code of no known type.
bool typeOfCode(std::string_view code, ModuleType& type) {
  for (ModuleType known : {ModuleType::Type11, ModuleType::Type12, ModuleType::Type13,
                           ModuleType::Type21, ModuleType::Type50}) {
    if (code == typeCodeOf(known)) {
      type = known;
      return true;
    }
  }
  return false;
}

}  // namespace

ModuleResponder::ModuleResponder(ReplyRules rules)
    : rules_(std::move(rules)), typeDecided_(rules_.typeFixed) {
  const char* code = typeCodeOf(rules_.type);
  typeCode_[0] = code[0];
  typeCode_[1] = code[1];
}

bool ModuleResponder::answer(std::string_view command, std::string& reply) {
  reply.clear();
  if (command.size() < 3) return false;
  const char lead = command[0];
  if (lead != '$' && lead != '#' && lead != '%') return false;
  const std::string_view address = command.substr(1, 2);
  if (address != "00" && address != "01") return false;

  // A configuration command is 11 characters without a checksum, so an 11-character one whose
  // tail happens to match is still taken as plain.
  const bool checksummed = endsWithOwnChecksum(command) && (lead != '%' || command.size() == 13);
  const std::string_view text = checksummed ? command.substr(0, command.size() - 2) : command;

  if (address == "01") {
    reply.push_back('>');
  } else {
    answerUnderTest(lead, text.substr(3), reply);
  }
  if (checksummed) {
    const auto sum = checksumOf(reply);
    reply.append(sum.data(), sum.size());
  }
  return true;
}

void ModuleResponder::answerUnderTest(char lead, std::string_view rest, std::string& reply) {
  switch (lead) {
    case '%': answerConfiguration(rest, reply); break;
    case '$': answerStatus(rest, reply); break;
    default: answerData(rest, reply); break;
  }
}

// "%00" + new address + type code + baud code + format code.
void ModuleResponder::answerConfiguration(std::string_view rest, std::string& reply) {
  const bool wellFormed = rest.size() == 8 && allHexDigits(rest);
  if (wellFormed && !typeDecided_) {
    // The first configuration command received names the type, refused or not.
    typeDecided_ = true;
    typeOfCode(rest.substr(2, 2), rules_.type);
  }
  if (!wellFormed || rules_.refuseConfig ||
      (!rules_.refuseFormat.empty() && rest.substr(6, 2) == rules_.refuseFormat)) {
    reply.append(kUnusable);
    return;
  }
  typeCode_[0] = rest[2];
  typeCode_[1] = rest[3];
  baudCode_[0] = rest[4];
  baudCode_[1] = rest[5];
  formatCode_[0] = rest[6];
  formatCode_[1] = rest[7];
  reply.append(kAcknowledge);
}

void ModuleResponder::answerStatus(std::string_view rest, std::string& reply) {
  const bool digital = rules_.type == ModuleType::Type50;
  if (rest == "0" || rest == "1" || rest == "4") {
    // Span and offset calibration, start of the output current: plain acknowledgements.
    reply.append(kAcknowledge);
  } else if (rest == "2") {
    // Configuration status echoes what the last configuration command set.
    reply.append(kAcknowledge).append(typeCode_, 2).append(baudCode_, 2).append(formatCode_, 2);
  } else if (rest == "3") {
    reply.append("!00+0025.0");  // cold-junction temperature
  } else if (rest.size() == 3 && rest[0] == '3' && allHexDigits(rest.substr(1))) {
    reply.append(kAcknowledge);  // trim calibration by a count
  } else if (rest == "5") {
    reply.append("!000");  // reset status: no reset since last asked
  } else if (rest == "6") {
    reply.append(digital ? "!000F00" : "!00+050.00");  // inputs, or last output value
  } else if (rest == "8") {
    reply.append("!00+12.000");  // output current read back
  } else {
    reply.append(kUnusable);
  }
}

void ModuleResponder::answerData(std::string_view rest, std::string& reply) const {
  if (!rest.empty()) {
    // An output value: analog level or digital pattern.
    if (isOutputValue(rest))
      reply.push_back('>');
    else
      reply.append(kUnusable);
    return;
  }
  std::string_view value = "+01.234";
  std::string_view second = "+05.678";
  if (rules_.type == ModuleType::Type50) {
    value = "0F00";
    second = "00FF";
  } else {
    switch (formatCode_[1]) {
      case '1':
        value = "+012.34";
        second = "+056.78";
        break;  // percent of full scale
      case '2':
        value = "0FCD";
        second = "0162";
        break;  // two's complement hex
      case '3':
        value = "+0100.0";
        second = "+0200.0";
        break;         // ohms
      default: break;  // engineering units
    }
  }
  reply.push_back('>');
  reply.append(value);
  if (rules_.comma) reply.append(",").append(second);
}

}  // namespace n7sim
