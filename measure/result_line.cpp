#include "measure/result_line.h"

#include "formats/number_format.h"
#include "state/run.h"

namespace cadence {

namespace {

constexpr const char* kColumnLine = "Samples/Sec     Cmd type       Cmd sent ---- Reply";

// Writes the same pieces to the console and then to the data file.
template <class Piece>
void both(Run& run, Piece piece) {
  piece(static_cast<TextWriter&>(run.screen));
  piece(static_cast<TextWriter&>(run.DataFile));
}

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

void printTag(Run& run, const Tag& tag) {
  RunState& s = run.state;
  run.screen.print(tag.console);
  run.DataFile.print(tag.file);
  s.LabelTable[static_cast<std::size_t>(tableIndex(s.commandIndex, kRateTableColumns))] =
      s.entryLabel + tag.label;
}

void printDataTags(Run& run) {
  const RunState& s = run.state;
  const char last = s.entryFormat.empty() ? '\0' : s.entryFormat.back();
  const bool engineering = s.formatCode == "00" && s.settings.moduleType != "50";
  if (engineering) printTag(run, {"  Eng", "  Eng", " Eng"});
  if (!engineering && last == 'N') printTag(run, {" IN", "  IN", " IN"});
  if (!engineering && last == 'T') printTag(run, {" OUT", "  OUT", " OUT"});
  if (s.formatCode == "01") printTag(run, {"  %FS", "  %FS", " %FS"});
  if (s.formatCode == "02") printTag(run, {"  Hex", "  HEX", " HEX"});
  if (s.formatCode == "03") printTag(run, {"  Ohms", "  Ohms", " OHMS"});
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

void writeResultLine(Run& run) {
  RunState& s = run.state;
  const std::string rate = fixedNumber(s.samplesPerSec, 5, 1);
  both(run, [&](TextWriter& out) {
    out.toColumn(6);
    out.print(rate);
  });
  both(run, [&](TextWriter& out) {
    out.blanks(9);
    out.print(s.entryLabel);
  });
  if (s.entryLabel == "DATA") {
    printDataTags(run);
  } else {
    s.LabelTable[static_cast<std::size_t>(tableIndex(s.commandIndex, kRateTableColumns))] =
        s.entryLabel;
  }
  both(run, [&](TextWriter& out) {
    out.toColumn(35);
    out.print(s.commandToSend);
  });
  both(run, [&](TextWriter& out) {
    out.toColumn(50);
    out.print(s.sampleReply);
    out.endLine();
  });
  run.ModulePort.close();
}

}  // namespace cadence
