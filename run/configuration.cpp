#include "run/configuration.h"

#include "console/key_events.h"
#include "console/line_editor.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "run/configuration_format.h"
#include "run/prepare_run.h"
#include "state/run.h"

namespace cadence {

namespace {

// A field read from a file is held to the length of a typed answer, so a huge field is
// neither kept nor printed whole.
std::string capped(const std::string& field) { return field.substr(0, LineEditor::kLongest); }

}  // namespace

std::string configurationFileName(const std::string& commandLine) {
  const std::string name = commandLine.size() > 2 ? commandLine.substr(2, 8) : "";
  return name.empty() ? kConfigurationFileName : name + ".cfg";
}

void readConfiguration(Run& run, const std::string& commandLine) {
  RunState& s = run.state;
  s.presetUsed = 1;
  const std::string name = configurationFileName(commandLine);
  const std::string text = run.drives.readAll(name);
  RunSettings fields;
  if (!parseConfiguration(text, fields)) throw FatalError("Input past end of file", name);
  s.settings.moduleType = capped(fields.moduleType);
  s.settings.portName = capped(fields.portName);
  s.settings.dataDrive = capped(fields.dataDrive);
  s.settings.dataFileMode = capped(fields.dataFileMode);
  s.settings.windowSeconds = fields.windowSeconds;
  s.settings.baudSteps = fields.baudSteps;
  if (!s.settings.dataDrive.empty()) s.settings.dataDrive += ":";
  prepareRun(run);
}

void writeConfiguration(Run& run) {
  // One write at a time, and a cancel waits until the file is whole.
  KeyHold noSecondWrite(run.services.keys, FunctionKey::F9);
  KeyHold cancelWaits(run.services.keys, FunctionKey::F10);
  const RunSettings& settings = run.state.settings;
  run.screen.print("Writing config file");
  run.screen.endLine();
  run.ConfigFile.close();
  run.ConfigFile.open(kConfigurationFileName, OpenMode::Replace);
  run.ConfigFile.print(formatConfiguration(settings));
  run.ConfigFile.endLine();
  run.ConfigFile.close();
}

}  // namespace cadence
