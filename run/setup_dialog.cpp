/*
 * Asks the setup questions in a fixed order and puts the answers into run.state.settings. Each
 * question goes through ask, which repeats it until the parser it was given accepts the line.
 * Ranges are applied later by applySettingLimits, so a window of 5000 is kept here and becomes 2
 * there.
 */
#include "run/setup_dialog.h"

#include "platform/errors.h"
#include "run/answer.h"
#include "state/run.h"

namespace cadence {

namespace {

// Shows the prompt on a cleared screen and reads answers until one can be used.
template <class Parse>
void ask(Run& run, const char* prompt, Parse parse) {
  Screen& screen = run.screen;
  screen.clear();
  for (;;) {
    screen.print(std::string(prompt) + "? ");
    std::string line;
    // End of input has to throw, or the loop would repeat the question forever.
    if (!screen.readLine(line)) throw FatalError("Input past end of file", "the setup dialog");
    if (parse(line)) return;
    screen.print("Redo from start");
    screen.endLine();
  }
}

void askText(Run& run, const char* prompt, std::string& into) {
  ask(run, prompt, [&into](const std::string& line) { return parseTextAnswer(line, into); });
}

void askNumber(Run& run, const char* prompt, float& into) {
  ask(run, prompt, [&into](const std::string& line) { return parseNumberAnswer(line, into); });
}

// Only the single letter counts: "yes" is taken as a no.
bool yes(const std::string& answer) { return answer == "Y" || answer == "y"; }

}  // namespace

void runSetupDialog(Run& run) {
  RunSettings& settings = run.state.settings;
  std::string answer;
  askText(run, "What type N7 module is to be tested N7xx  [11] ", settings.moduleType);
  askText(run, "What is the com port to use ", settings.portName);
  askText(run, "Write data to floppy (A:) ", answer);
  settings.dataDrive = yes(answer) ? "a:" : "c:";
  askText(run, "Enter file name [n7cadenc] ", settings.dataFileName);
  askText(run, "Write over any existing data file [Y] ", answer);
  settings.dataFileMode = yes(answer) ? "O" : "A";
  askNumber(run, "How many seconds duration should be used [60] ", settings.windowSeconds);
  askNumber(run, "How many (starting down for 19200) ", settings.baudSteps);
  askText(run, "Do you want CHECKSUM ENABLED ", answer);
  // With the flag set, runPasses makes a single pass with checksums; a flag of 0 gives one without
  // and then one with.
  if (yes(answer)) settings.checksumOn = 1;
}

}  // namespace cadence
