/*
 * Takes the next catalogue entry into the run state and, for a "DATA" entry, configures the module
 * to match. The catalogue is read in sequence, so each call moves the run on by one entry.
 */
#include "link/prepare_command.h"

#include "link/catalogue.h"
#include "link/checksum.h"
#include "link/configuration_command.h"
#include "link/port_text.h"
#include "state/run.h"

namespace cadence {

namespace {

struct FormatItem {
  const char* item;
  const char* code;
  const char* description;
};

constexpr FormatItem kFormats[] = {
    {"eng", "00", " using ENGINEERING UNITS data format"},
    {"pfs", "01", " using PERCENT FS data format"},
    {"hex", "02", " using 2's COMP HEX data format"},
    {"ohm", "03", " using OHMS data format"},
    {"inn", "00", " DIGITAL IN"},
    {"out", "00", " DIGITAL OUT"},
};

}  // namespace

void prepareCommand(Run& run) {
  RunState& s = run.state;
  CatalogueEntry entry = readCatalogueEntry(s);
  s.entryLabel = std::move(entry.label);
  s.entryText = std::move(entry.text);
  const bool data = s.entryLabel == "DATA";
  if (data) {
    s.entryFormat = std::move(entry.format);
  } else {
    s.entryFormat.clear();
    // With the format text empty, the table search below finds no match and this code stands.
    s.formatCode = "00";
  }
  for (const FormatItem& format : kFormats) {
    if (s.entryFormat == format.item) {
      s.formatCode = format.code;
      s.entryFormat = format.description;
      break;
    }
  }
  // This must come before the command is built from formatCode: "01" becomes "41". Applying it
  // twice changes nothing.
  if (s.settings.checksumOn == 1) applyChecksumFormat(s);
  if (!data) return;

  openModulePort(run, s.baudIndex);
  s.commandToSend = configurationCommand(run, s.baudIndex);
  if (s.settings.checksumOn == 1) appendChecksum(s);
  exchangeConfiguration(run, s.commandToSend, s.baudIndex);
  run.ModulePort.close();
}

}  // namespace cadence
