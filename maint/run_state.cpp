// The three routines with which every step of the maintenance run shows its
// progress, and the typed heading lines.
#include "maint/run_state.h"

#include "console/toolkit.h"

namespace qz {

namespace {

constexpr size_t kStepTitleWidth = 80;
constexpr size_t kTypeOutWidth = 80;
constexpr int kStepLineBlanks = 70;  // fill the 67-column row and 3 places of the next
constexpr uint8_t kCheckMark = 251;
constexpr uint8_t kFullBlock = 219;
constexpr uint8_t kBackspace = 8;
constexpr uint32_t kTypeOutPauseMs = 30;

}  // namespace

// Blanks out what the row held, returns to its start and writes the title with an empty pair of
// brackets. StepMark keeps the place between them for CloseStepLine; there is only one, so a step
// must be closed before the next opens.
void OpenStepLine(MaintRun& run, std::string_view title) {
  Screen& s = run.p.screen;
  title = title.substr(0, kStepTitleWidth);
  const ScreenMark start = MarkHere(s);
  s.Write(std::string(kStepLineBlanks, ' '));
  s.GotoXY(start.X, start.Y);
  s.TextColor(kYellow);
  s.Write("  [");
  run.StepMark = MarkHere(s);
  s.Write(" ");
  s.Write("] ");
  s.TextColor(kWhite);
  s.WriteLn(title);
}

void CloseStepLine(MaintRun& run) {
  Screen& s = run.p.screen;
  FillMark(s, run.StepMark, kLightGreen, kCheckMark);
  s.WriteLn();
}

void DebugLine(MaintRun& run, std::string_view text) {
  if (run.DebugMode) run.p.screen.WriteLn(text);
}

// Draws a block after each character as a cursor, waits, then steps back so that the next
// character overwrites it. Twenty characters take 600 ms.
void TypeOut(MaintRun& run, std::string_view text) {
  Screen& s = run.p.screen;
  text = text.substr(0, kTypeOutWidth);
  for (char c : text) {
    s.WriteChar(static_cast<uint8_t>(c));
    s.WriteChar(kFullBlock);
    Delay(run.p, kTypeOutPauseMs);
    s.WriteChar(kBackspace);
  }
  // No character follows the last block, so a blank wipes it out.
  s.WriteChar(' ');
  s.WriteChar(kBackspace);
}

}  // namespace qz
