// The configuration editor: the menu of the fourteen rows, the prompt
// windows, the save question and the end of the run.
#include "config/config_editor.h"

#include "console/toolkit.h"
#include "platform/keyboard.h"

namespace qz {

const std::array<std::string_view, kMenuRows + 1> kMenuLabels = {
    "",
    "Video Screen Output         > ",
    "Hours Between Calls         > ",
    "Sysop's Handle              > ",
    "Name of Complex Building    > ",
    "Minutes Per Player          > ",
    "File Name for Maps (MAP.*)  > ",
    "Action Combat Delay         > ",
    "Fossil Driver Installed     > ",
    "Multi-node BBS              > ",
    "Reset and Create New Game   > ",
    "Name of Sysop from BBS      > ",
    "Color Top10 Name/Path       > ",
    "Ascii Top10 Name/Path       > ",
    "Exit",
};

namespace {

constexpr size_t kShownValueWidth = 27;
constexpr size_t kPromptLineMax = 80;
constexpr std::string_view kResetArmedText = "**NEW GAME!**";
constexpr std::string_view kResetOffText = "No";

// A prompt window: its rectangle, frame colours and prompt text.
struct PromptWindow {
  int X1, Y1, X2, Y2;
  std::string_view Fg, Bg;
  std::string_view Prompt;
};

constexpr PromptWindow kHoursPrompt{19, 10, 54, 13, "Y", "G", " Hours between calls?  -/\\-: "};
constexpr PromptWindow kHandlePrompt{19, 10, 60, 13, "LC", "B", " Sysop's Handle  -/\\-: "};
constexpr PromptWindow kComplexPrompt{19, 10, 64, 13, "Y", "M", " Main Complex Name ? -/\\-: "};
constexpr PromptWindow kMinutesPrompt{19, 10, 60, 13, "Y", "G", " Minutes per Player ?  -/\\-: "};
constexpr PromptWindow kMapPrompt{8, 5, 72, 17, "Y", "M",
                                  " File name for the Maps? (No extension!) -/\\-: "};
constexpr PromptWindow kDelayPrompt{8, 10, 68, 13, "Y", "G",
                                    " Delay of Combat Speed? (20-70, 70 = SLOWEST!) -/\\-: "};
constexpr PromptWindow kRealNamePrompt{14, 10, 66, 13, "LC", "B", " Real Name of Sysop?  -/\\-: "};
constexpr PromptWindow kColorPathPrompt{8, 10, 74, 13, "Y", "R",
                                        " Name/Path To Create Color Top10 ? :[ "};
constexpr PromptWindow kAsciiPathPrompt{8, 10, 74, 13, "Y", "R",
                                        " Name/Path To Create Ascii Top10 ? :[ "};

constexpr std::array<std::string_view, 8> kMapHelp = {
    " File names for the maps are the first 8 letters of the actual",
    " map files.  For example, an entry of ZAVERUS stands for:",
    "             _",
    " ZAVERUS.MP1   \\",
    " ZAVERUS.MP2    ]",
    " ZAVERUS.MP3    ]  Total of five map levels!",
    " ZAVERUS.MP4    ] ",
    " ZAVERUS.MP5  _/",
};

void ClearToCyan(Screen& s, int x1, int y1, int x2, int y2) {
  s.Window(x1, y1, x2, y2);
  s.TextBackground(kCyan);
  s.ClrScr();
}

// Opens the prompt's window, writes the help text (map row only) and the
// prompt, and reads the line the sysop types.
std::string AskInPrompt(Platform& p, const PromptWindow& w, bool withMapHelp) {
  Screen& s = p.screen;
  OpenPopupWindow(s, w.X1, w.Y1, w.X2, w.Y2, w.Fg, w.Bg);
  if (withMapHelp) {
    for (std::string_view line : kMapHelp) s.WriteLn(line);
    s.WriteLn();
  }
  s.Write(w.Prompt);
  return ReadLine(p, kPromptLineMax);
}

void EndPrompt(Platform& p, const PromptWindow& w) { ClearToCyan(p.screen, w.X1, w.Y1, w.X2, w.Y2); }

char ToggleTwo(char value, char a, char b) {
  if (value == a) return b;
  if (value == b) return a;
  return value;
}

void DrawScreenLayout(Platform& p) {
  Screen& s = p.screen;
  s.Window(1, 1, Screen::kColumns, Screen::kRows);
  s.TextBackground(kBlack);
  s.ClrScr();
  DrawFramedWindow(s, 1, 1, 79, 25, "W", "B");
  s.Window(1, 1, Screen::kColumns, Screen::kRows);
  s.TextBackground(kBlue);
  s.TextColor(kWhite);
  s.GotoXY(26, 1);
  s.Write("[ Krathmor II Configuration ]");
  s.GotoXY(19, 20);
  s.WriteChar(200);
  s.WriteChar(175);
  s.Write(" Use Up/Down Arrows  <CR> to Select ");
  s.WriteChar(174);
  s.WriteChar(188);
  s.GotoXY(6, 22);
  s.Write(kMenuNoticeLine1);
  s.GotoXY(31, 23);
  s.Write(kMenuNoticeLine2);
  DrawFramedWindow(s, 4, 2, 76, 20, "W", "C");
}

// Enter on a row other than Exit.
void CarryOutRow(Platform& p, ConfigRun& run) {
  GameConfig& c = run.Config;
  const PromptWindow* w = nullptr;
  std::string line;
  switch (run.MenuSelection) {
    case 1:
      c.VideoOutput = ToggleTwo(c.VideoOutput, 'D', 'B');
      return;
    case 8:
      c.FossilDriver = ToggleTwo(c.FossilDriver, 'Y', 'N');
      return;
    case 9:
      c.MultiNode = ToggleTwo(c.MultiNode, 'Y', 'N');
      return;
    case kResetRow:
      run.NewGameArmed = !run.NewGameArmed;
      return;
    case 2:
      w = &kHoursPrompt;
      line = AskInPrompt(p, *w, false);
      c.HoursBetweenCalls = ApplyNumberRule(line, c.HoursBetweenCalls, 0, INT16_MAX);
      break;
    case 3:
      w = &kHandlePrompt;
      line = AskInPrompt(p, *w, false);
      c.SysopHandle = ApplyTextRule(line, c.SysopHandle, 20);
      break;
    case 4:
      w = &kComplexPrompt;
      line = AskInPrompt(p, *w, false);
      c.ComplexName = ApplyTextRule(line, c.ComplexName, 20);
      break;
    case 5:
      w = &kMinutesPrompt;
      line = AskInPrompt(p, *w, false);
      c.MinutesPerPlayer = ApplyNumberRule(line, c.MinutesPerPlayer, 0, INT16_MAX);
      break;
    case 6:
      w = &kMapPrompt;
      line = AskInPrompt(p, *w, true);
      c.MapBaseName = ApplyMapRule(line, c.MapBaseName);
      break;
    case 7:
      w = &kDelayPrompt;
      line = AskInPrompt(p, *w, false);
      c.CombatDelay = ApplyNumberRule(line, c.CombatDelay, 20, 70);
      break;
    case 11:
      w = &kRealNamePrompt;
      line = AskInPrompt(p, *w, false);
      c.SysopRealName = ApplyTextRule(line, c.SysopRealName, 20);
      break;
    case 12:
      w = &kColorPathPrompt;
      line = AskInPrompt(p, *w, false);
      c.ColorTopTenPath = ApplyPathRule(line);
      break;
    case 13:
      w = &kAsciiPathPrompt;
      line = AskInPrompt(p, *w, false);
      c.AsciiTopTenPath = ApplyPathRule(line);
      break;
    default:
      return;
  }
  EndPrompt(p, *w);
}

// The menu until Enter on Exit.
void RunKeyLoop(Platform& p, ConfigRun& run) {
  for (;;) {
    uint8_t key = ReadKey(p);
    if (key == 0) key = ReadKey(p);  // an extended key: its second code counts
    switch (key) {
      case 72:
        run.MenuSelection = run.MenuSelection == 1 ? kMenuRows : run.MenuSelection - 1;
        break;
      case 80:
        run.MenuSelection = run.MenuSelection == kMenuRows ? 1 : run.MenuSelection + 1;
        break;
      case 27:
        run.MenuSelection = kExitRow;
        break;
      case 13:
        if (run.MenuSelection == kExitRow) return;
        CarryOutRow(p, run);
        break;
      default:
        continue;  // ignored, no redraw
    }
    DrawMenu(p, run);
  }
}

// The save question until Y or N; true for Y.
bool AskWhetherToSave(Platform& p) {
  Screen& s = p.screen;
  for (;;) {
    OpenPopupWindow(s, 19, 10, 64, 13, "W", "R");
    s.Write(" Save config file?  -/\\-: ");
    uint8_t key = ReadKey(p);
    if (key >= 'a' && key <= 'z') key = static_cast<uint8_t>(key - 'a' + 'A');
    s.WriteChar(key);
    Delay(p, 200);
    ClearToCyan(s, 19, 10, 64, 12);
    if (key == 'Y') return true;
    if (key == 'N') return false;
  }
}

void SaveAndCreateFiles(Platform& p, ConfigRun& run) {
  Screen& s = p.screen;
  s.Write(" Saving QZCONFIG.DAT");
  SaveConfig(p, run.Config);
  run.Saved = true;
  run.Stage = ConfigStage::CreatingFiles;
  for (int i = 0; i < 20; ++i) {
    s.Write(".");
    Delay(p, 50);
  }
  s.Write("Done!");
  s.Window(1, 1, Screen::kColumns, Screen::kRows);
  s.TextBackground(kBlue);
  s.ClrScr();
  DrawFramedWindow(s, 8, 3, 76, 23, "LM", "BL");
  s.Window(9, 4, 75, 21);
  s.GotoXY(1, 1);
  CreateGameFiles(p, run.NewGameArmed, run.Config);
}

}  // namespace

std::string IntToText(int32_t value) { return std::to_string(value); }

void SetCursorVisible(Platform& p, bool visible) { p.screen.SetCursorVisible(visible); }

int16_t ApplyNumberRule(std::string_view line, int16_t old, int16_t low, int16_t high) {
  int16_t v = old;
  if (auto n = ParseWholeNumber(line)) v = static_cast<int16_t>(static_cast<uint16_t>(*n & 0xFFFF));
  if (v < low) v = low;
  if (v > high) v = high;
  return v;
}

std::string ApplyTextRule(std::string_view line, const std::string& old, size_t width) {
  std::string up = UpperCaseText(line);
  if (up.size() > 4) return up.substr(0, width);
  return old;
}

std::string ApplyMapRule(std::string_view line, const std::string& old) {
  std::string up = UpperCaseText(line);
  if (!up.empty() && up[0] != ' ') return up.substr(0, 8);
  return old;
}

std::string ApplyPathRule(std::string_view line) {
  std::string up = UpperCaseText(line);
  if (up.size() > 4) return up.substr(0, 30);
  return "NONE";
}

std::string MenuValueText(const ConfigRun& run, int row) {
  const GameConfig& c = run.Config;
  switch (row) {
    case 1: return c.VideoOutput == 'D' ? "Direct  " : "DOS Bios";
    case 2: return IntToText(c.HoursBetweenCalls);
    case 3: return c.SysopHandle;
    case 4: return c.ComplexName;
    case 5: return IntToText(c.MinutesPerPlayer);
    case 6: return c.MapBaseName;
    case 7: return IntToText(c.CombatDelay);
    case 8: return c.FossilDriver == 'Y' ? "Yes" : "No ";
    case 9: return c.MultiNode == 'Y' ? "Yes" : "No ";
    case kResetRow: return std::string(run.NewGameArmed ? kResetArmedText : kResetOffText);
    case 11: return c.SysopRealName;
    case 12: return c.ColorTopTenPath;
    case 13: return c.AsciiTopTenPath;
    default: return {};
  }
}

void DrawMenuRow(Platform& p, const ConfigRun& run, std::string_view label,
                 std::string_view value, int row) {
  Screen& s = p.screen;
  const bool fixedText = row == 1 || row == 8 || row == 9 || row == kResetRow;
  const bool resetOff = row == kResetRow && value == kResetOffText;
  if (row == kExitRow) value = {};
  if (!fixedText) value = value.substr(0, kShownValueWidth);

  if (row != run.MenuSelection) {
    s.TextBackground(kCyan);
    s.TextColor(kWhite);
    s.Write(label);
    s.TextColor(kYellow);
    s.Write(value);
    if (resetOff) s.Write(std::string(13, ' '));
  } else {
    s.TextBackground(kRed);
    s.TextColor(static_cast<uint8_t>(row == kExitRow ? kYellow | kBlink : kYellow));
    s.Write(label);
    s.TextColor(static_cast<uint8_t>(kYellow | kBlink));
    s.Write(value);
    s.TextBackground(kCyan);
    if (resetOff) {
      s.Write(std::string(16, ' '));
    } else if (!fixedText && row != kExitRow && value.size() < kShownValueWidth) {
      s.Write(std::string(kShownValueWidth - value.size(), ' '));
    }
  }
  s.WriteLn();
}

void DrawMenu(Platform& p, const ConfigRun& run) {
  Screen& s = p.screen;
  s.TextBackground(kCyan);
  s.TextColor(kYellow);
  s.Window(18, 3, 75, 19);
  for (int row = 1; row <= kMenuRows; ++row)
    DrawMenuRow(p, run, kMenuLabels[static_cast<size_t>(row)], MenuValueText(run, row), row);
}

void RunConfigEditor(Platform& p, ConfigRun& run) {
  Screen& s = p.screen;
  // The settings file's video line is for the other programs; this one
  // always writes through the BIOS.
  s.SetDirectVideo(false);
  SetCursorVisible(p, false);
  run.Config = LoadConfig(p);
  run.NewGameArmed = false;
  run.Saved = false;
  run.Stage = ConfigStage::Editing;

  DrawScreenLayout(p);
  run.MenuSelection = 1;
  DrawMenu(p, run);
  RunKeyLoop(p, run);

  const bool save = AskWhetherToSave(p);
  OpenPopupWindow(s, 10, 10, 64, 13, "W", "G");
  if (save) {
    SaveAndCreateFiles(p, run);
  } else {
    s.Write(" Changes to QZCONFIG.DAT file have been discarded!!");
    Delay(p, 1500);
  }
  run.Stage = ConfigStage::CheckingFiles;

  s.Window(1, 1, Screen::kColumns, Screen::kRows);
  s.TextBackground(kBlack);
  s.ClrScr();
  SetCursorVisible(p, true);
  CheckRequiredFiles(p, run.Config.MapBaseName);
}

}  // namespace qz
