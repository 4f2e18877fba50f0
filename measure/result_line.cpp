#include "measure/result_line.h"

#include <vector>

#include "console/key_events.h"
#include "formats/number_format.h"
#include "state/run.h"

namespace cadence {

namespace {

constexpr const char* kColumnLine = "Samples/Sec     Cmd type       Cmd sent ---- Reply";

void headingLine(TextWriter& out, const RunState& s) {
  out.toColumn(8);
  out.print("Testing N7");
  out.print(s.settings.moduleType);
  out.print(" module at ");
  out.print(s.baudRow(s.baudIndex).rateText);
  out.print(" baud");
}

void columnLine(TextWriter& out) {
  out.toColumn(4);
  out.print(kColumnLine);
  out.endLine();
}

// The format tag of a "DATA" entry: console text, file text and the label suffix.
struct Tag {
  const char* console;
  const char* file;
  const char* label;
};

// The format tags of a "DATA" entry at the run's format, in the order they are printed.
std::vector<const Tag*> dataTags(const RunState& s) {
  static constexpr Tag kEngineering{"  Eng", "  Eng", " Eng"};
  static constexpr Tag kIn{" IN", "  IN", " IN"};
  static constexpr Tag kOut{" OUT", "  OUT", " OUT"};
  static constexpr Tag kPercent{"  %FS", "  %FS", " %FS"};
  static constexpr Tag kHex{"  Hex", "  HEX", " HEX"};
  static constexpr Tag kOhms{"  Ohms", "  Ohms", " OHMS"};
  std::vector<const Tag*> tags;
  const char last = s.entryFormat.empty() ? '\0' : s.entryFormat.back();
  const bool engineering = s.formatCode == "00" && s.settings.moduleType != "50";
  if (engineering) tags.push_back(&kEngineering);
  if (!engineering && last == 'N') tags.push_back(&kIn);
  if (!engineering && last == 'T') tags.push_back(&kOut);
  if (s.formatCode == "01") tags.push_back(&kPercent);
  if (s.formatCode == "02") tags.push_back(&kHex);
  if (s.formatCode == "03") tags.push_back(&kOhms);
  return tags;
}

}  // namespace

void writeBaudHeader(Run& run) {
  const RunState& s = run.state;
  Screen& screen = run.screen;
  headingLine(screen, s);
  if (s.settings.checksumOn == 1) {
    screen.blanks(4);
    screen.print("Checksum Enabled Mode");
  }
  screen.endLine();
  screen.endLine();
  columnLine(screen);
  headingLine(run.DataFile, s);
  run.DataFile.endLine();
  screen.endLine();
  columnLine(run.DataFile);
}

void writeResultLine(Run& run, const std::function<void()>& alsoHeld) {
  RunState& s = run.state;
  const std::string rate = fixedNumber(s.samplesPerSec, 5, 1);
  const bool data = s.entryLabel == "DATA";
  const std::vector<const Tag*> tags = data ? dataTags(s) : std::vector<const Tag*>{};
  // The label the summary shows: a "DATA" entry's takes its (last) tag, and one without a
  // tag leaves the label as it was.
  std::string& label =
      s.LabelTable[static_cast<std::size_t>(tableIndex(s.commandIndex, kRateTableColumns))];
  if (!data) label = s.entryLabel;
  if (!tags.empty()) label = s.entryLabel + tags.back()->label;
  auto pieces = [&](TextWriter& out, bool file) {
    out.toColumn(6);
    out.print(rate);
    out.blanks(9);
    out.print(s.entryLabel);
    for (const Tag* tag : tags) out.print(file ? tag->file : tag->console);
    out.toColumn(35);
    out.print(s.commandToSend);
    out.toColumn(50);
    out.print(s.sampleReply);
    out.endLine();
  };
  {
    // The window is finished: its line goes into the data file whole and its row into the
    // window table before any key or signal is acted on, so whatever ends the run from
    // here (F10, a hang-up, a console that fails) leaves both whole and neither without it.
    KeyHold f9(run.services.keys, FunctionKey::F9);
    KeyHold f10(run.services.keys, FunctionKey::F10);
    pieces(run.DataFile, true);
    alsoHeld();
  }
  pieces(run.screen, false);
  run.ModulePort.close();
}

}  // namespace cadence
