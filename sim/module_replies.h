#pragma once

#include <string>
#include <string_view>

#include "options.h"

namespace n7sim {

/// How the module answers, besides its type: the faults that change reply texts.
struct ReplyRules {
  ModuleType type = ModuleType::Type11;
  bool typeFixed = false;  // false: the first configuration command sets the type
  bool refuseConfig = false;
  std::string refuseFormat;  // empty: none refused
  bool comma = false;
};

/// The module under test (address 00) and the fixture module (address 01) as one responder.
/// It remembers the last configuration it accepted, so the status reply and the data format
/// follow what the tester set. Unless the type is fixed, the first configuration command
/// received decides the type, so the simulator stands in for whatever type the tester
/// configures; later ones leave it.
class ModuleResponder {
 public:
  explicit ModuleResponder(ReplyRules rules);

  /// Works out the reply to one command (given without its CR). Returns false when no module
  /// answers; otherwise `reply` holds the text to send, checksum included, without the line end.
  /// `reply` is reused so that steady-state exchanges do not allocate.
  bool answer(std::string_view command, std::string& reply);

 private:
  void answerUnderTest(char lead, std::string_view rest, std::string& reply);
  void answerConfiguration(std::string_view rest, std::string& reply);
  void answerStatus(std::string_view rest, std::string& reply);
  void answerData(std::string_view rest, std::string& reply) const;

  ReplyRules rules_;
  bool typeDecided_;
  // Last accepted configuration: type code, baud code, data-format code.
  char typeCode_[2];
  char baudCode_[2] = {'0', '6'};
  char formatCode_[2] = {'0', '0'};
};

}  // namespace n7sim
