#pragma once
// The configuration line: six fields, texts in double quotes, numbers in their shortest
// form, separated by commas, ended by CR LF.

#include <string>

namespace cadence {

struct ConfigurationFields {
  std::string moduleType;
  std::string portName;
  std::string dataDrive;
  std::string dataFileMode;
  float windowSeconds = 0;
  float baudSteps = 0;
};

/// The line as written (without its CR LF): port and drive keep their first character.
std::string formatConfiguration(const ConfigurationFields& fields);

/// Reads the six fields; false when the text ends before the sixth.
bool parseConfiguration(const std::string& text, ConfigurationFields& fields);

}  // namespace cadence
