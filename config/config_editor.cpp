// The configuration editor: the menu of the fourteen rows, the prompt
// windows, the save question and the end of the run.
#include "config/config_editor.h"

#include "snapshot/snapshot.h"

#include <algorithm>

#include "console/toolkit.h"
#include "platform/keyboard.h"
#include "platform/text.h"

namespace qz {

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
constexpr PromptWindow kMapPrompt{
    8, 5, 72, 17, "Y", "M", " File name for the Maps? (No extension!) -/\\-: "};
constexpr PromptWindow kDelayPrompt{
    8, 10, 68, 13, "Y", "G", " Delay of Combat Speed? (20-70, 70 = SLOWEST!) -/\\-: "};
constexpr PromptWindow kRealNamePrompt{14, 10, 66, 13, "LC", "B", " Real Name of Sysop?  -/\\-: "};
constexpr PromptWindow kColorPathPrompt{
    8, 10, 74, 13, "Y", "R", " Name/Path To Create Color Top10 ? :[ "};
constexpr PromptWindow kAsciiPathPrompt{
    8, 10, 74, 13, "Y", "R", " Name/Path To Create Ascii Top10 ? :[ "};

// What Enter does on a menu row and how the row shows its value.
enum class RowKind : uint8_t {
  Toggle,  // swaps the field between two letters
  Reset,   // arms or disarms the new game
  Number,  // asks for a line; the number rule within the row's range
  Text,    // asks for a line; the text rule with the row's width
  Map,     // asks for a line under the map help; the map rule
  Path,    // asks for a line; the path rule
  Exit,    // leaves the menu
};

// A toggle row's letters: Enter swaps First and Second and leaves any other
// letter as it is; the row shows FirstText for First, OtherText otherwise.
struct ToggleRule {
  char First = 0, Second = 0;
  std::string_view FirstText, OtherText;
};

// One menu row: its label, its kind, the prompt it asks in, the field of the
// settings it edits (Letter for a toggle, Number for a number row, Text for
// the text, map and path rows) and its rule.
struct MenuRow {
  std::string_view Label;
  RowKind Kind = RowKind::Exit;
  const PromptWindow* Prompt = nullptr;
  char GameConfig::*Letter = nullptr;
  int16_t GameConfig::*Number = nullptr;
  std::string GameConfig::*Text = nullptr;
  ToggleRule Toggle{};
  int16_t Low = 0, High = 0;  // a number row's range
  size_t Width = 0;           // a text row's width
};

// Rows 1 to 14, top to bottom (the formatter leaves the table as written).
// clang-format off
constexpr std::array<MenuRow, kMenuRows> kRows = {{
    {.Label = "Video Screen Output         > ", .Kind = RowKind::Toggle,
     .Letter = &GameConfig::VideoOutput, .Toggle = {'D', 'B', "Direct  ", "DOS Bios"}},
    {.Label = "Hours Between Calls         > ", .Kind = RowKind::Number, .Prompt = &kHoursPrompt,
     .Number = &GameConfig::HoursBetweenCalls, .Low = 0, .High = INT16_MAX},
    {.Label = "Sysop's Handle              > ", .Kind = RowKind::Text, .Prompt = &kHandlePrompt,
     .Text = &GameConfig::SysopHandle, .Width = kConfigSysopHandle.Kept},
    {.Label = "Name of Complex Building    > ", .Kind = RowKind::Text, .Prompt = &kComplexPrompt,
     .Text = &GameConfig::ComplexName, .Width = kConfigComplexName.Kept},
    {.Label = "Minutes Per Player          > ", .Kind = RowKind::Number, .Prompt = &kMinutesPrompt,
     .Number = &GameConfig::MinutesPerPlayer, .Low = 0, .High = INT16_MAX},
    {.Label = "File Name for Maps (MAP.*)  > ", .Kind = RowKind::Map, .Prompt = &kMapPrompt,
     .Text = &GameConfig::MapBaseName},
    {.Label = "Action Combat Delay         > ", .Kind = RowKind::Number, .Prompt = &kDelayPrompt,
     .Number = &GameConfig::CombatDelay, .Low = 20, .High = 70},
    {.Label = "Fossil Driver Installed     > ", .Kind = RowKind::Toggle,
     .Letter = &GameConfig::FossilDriver, .Toggle = {'Y', 'N', "Yes", "No "}},
    {.Label = "Multi-node BBS              > ", .Kind = RowKind::Toggle,
     .Letter = &GameConfig::MultiNode, .Toggle = {'Y', 'N', "Yes", "No "}},
    {.Label = "Reset and Create New Game   > ", .Kind = RowKind::Reset},
    {.Label = "Name of Sysop from BBS      > ", .Kind = RowKind::Text, .Prompt = &kRealNamePrompt,
     .Text = &GameConfig::SysopRealName, .Width = kConfigSysopRealName.Kept},
    {.Label = "Color Top10 Name/Path       > ", .Kind = RowKind::Path, .Prompt = &kColorPathPrompt,
     .Text = &GameConfig::ColorTopTenPath},
    {.Label = "Ascii Top10 Name/Path       > ", .Kind = RowKind::Path, .Prompt = &kAsciiPathPrompt,
     .Text = &GameConfig::AsciiTopTenPath},
    {.Label = "Exit", .Kind = RowKind::Exit},
}};
// clang-format on

// Row n of the menu, 1 to 14.
constexpr const MenuRow& RowAt(int n) { return kRows[static_cast<size_t>(n - 1)]; }

// Each row carries what its kind needs.
constexpr bool RowIsComplete(const MenuRow& r) {
  switch (r.Kind) {
    case RowKind::Toggle: return r.Letter != nullptr && r.Toggle.First != r.Toggle.Second;
    case RowKind::Number: return r.Prompt != nullptr && r.Number != nullptr && r.Low <= r.High;
    case RowKind::Text: return r.Prompt != nullptr && r.Text != nullptr && r.Width > 0;
    case RowKind::Map:
    case RowKind::Path: return r.Prompt != nullptr && r.Text != nullptr;
    case RowKind::Reset:
    case RowKind::Exit: return true;
  }
  return false;
}

static_assert(std::all_of(kRows.begin(), kRows.end(), RowIsComplete));
static_assert(RowAt(kResetRow).Kind == RowKind::Reset);
static_assert(RowAt(kExitRow).Kind == RowKind::Exit);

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

void EndPrompt(Platform& p, const PromptWindow& w) {
  ClearToCyan(p.screen, w.X1, w.Y1, w.X2, w.Y2);
}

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
  const MenuRow& row = RowAt(run.MenuSelection);
  switch (row.Kind) {
    case RowKind::Toggle:
      c.*row.Letter = ToggleTwo(c.*row.Letter, row.Toggle.First, row.Toggle.Second);
      return;
    case RowKind::Reset: run.NewGameArmed = !run.NewGameArmed; return;
    case RowKind::Exit: return;
    default: break;
  }
  const std::string line = AskInPrompt(p, *row.Prompt, row.Kind == RowKind::Map);
  switch (row.Kind) {
    case RowKind::Number:
      c.*row.Number = ApplyNumberRule(line, c.*row.Number, row.Low, row.High);
      break;
    case RowKind::Text: c.*row.Text = ApplyTextRule(line, c.*row.Text, row.Width); break;
    case RowKind::Map: c.*row.Text = ApplyMapRule(line, c.*row.Text); break;
    case RowKind::Path: c.*row.Text = ApplyPathRule(line); break;
    default: break;
  }
  EndPrompt(p, *row.Prompt);
}

// The menu until Enter on Exit.
void RunKeyLoop(Platform& p, ConfigRun& run) {
  for (;;) {
    uint8_t key = ReadKey(p);
    if (key == kKeyExtended) key = ReadKey(p);  // an extended key: its second code counts
    switch (key) {
      case kScanUp:
        run.MenuSelection = run.MenuSelection == 1 ? kMenuRows : run.MenuSelection - 1;
        break;
      case kScanDown:
        run.MenuSelection = run.MenuSelection == kMenuRows ? 1 : run.MenuSelection + 1;
        break;
      case kKeyEsc: run.MenuSelection = kExitRow; break;
      case kKeyEnter:
        if (run.MenuSelection == kExitRow) return;
        CarryOutRow(p, run);
        break;
      default: continue;  // ignored, no redraw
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
    key = static_cast<uint8_t>(UpperCaseLetter(static_cast<char>(key)));
    s.WriteChar(key);
    Delay(p, 200);
    ClearToCyan(s, 19, 10, 64, 12);
    if (key == 'Y') return true;
    if (key == 'N') return false;
  }
}

// What an interrupted run left is settled first; the second settling, at
// the save, finds what another program left meanwhile.
void Settle(Platform& p, ConfigRun& run) {
  const SettleReport found = SettleInterruptedTransaction(p.files);
  if (found.Settled()) run.Settled = found;
}

void SaveAndCreateFiles(Platform& p, ConfigRun& run) {
  Screen& s = p.screen;
  s.Write(" Saving QZCONFIG.DAT");
  // The settings and every file made after them reach the disk together at
  // the end, or, stopped before it (a failure, Ctrl-C, a hang-up, the power),
  // none of them: the old game whole or the new one whole.
  RunLock lock = TakeRunLock(p, "QZCONFIG");
  Settle(p, run);
  // A reset armed by mistake can be undone: the game as it was, settings
  // included, before the new settings are saved.
  if (run.NewGameArmed) run.Warnings += TakeSnapshot(p, kKindReset, "QZCONFIG").Warning;
  if (run.Tx) {
    run.Tx->Begin(run.NewGameArmed ? "QZCONFIG's new game and settings"
                                   : "QZCONFIG's save of the settings and the missing data files");
  }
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
  if (run.Tx) run.Tx->Commit();
}

}  // namespace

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
  if (!up.empty() && up[0] != ' ') return up.substr(0, kConfigMapBaseName.Kept);
  return old;
}

std::string ApplyPathRule(std::string_view line) {
  std::string up = UpperCaseText(line);
  if (up.size() > 4) return up.substr(0, kConfigColorTopTenPath.Kept);  // both paths alike
  return "NONE";
}

std::string MenuValueText(const ConfigRun& run, int row) {
  if (row < 1 || row > kMenuRows) return {};
  const GameConfig& c = run.Config;
  const MenuRow& r = RowAt(row);
  switch (r.Kind) {
    case RowKind::Toggle:
      return std::string(c.*r.Letter == r.Toggle.First ? r.Toggle.FirstText : r.Toggle.OtherText);
    case RowKind::Reset: return std::string(run.NewGameArmed ? kResetArmedText : kResetOffText);
    case RowKind::Number: return std::to_string(c.*r.Number);
    case RowKind::Text:
    case RowKind::Map:
    case RowKind::Path: return c.*r.Text;
    case RowKind::Exit: return {};
  }
  return {};
}

void DrawMenuRow(Platform& p, const ConfigRun& run, std::string_view label, std::string_view value,
                 int row) {
  Screen& s = p.screen;
  const RowKind kind = RowAt(row).Kind;
  const bool fixedText = kind == RowKind::Toggle || kind == RowKind::Reset;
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
    DrawMenuRow(p, run, RowAt(row).Label, MenuValueText(run, row), row);
}

void RunConfigEditor(Platform& p, ConfigRun& run) {
  Screen& s = p.screen;
  // The settings file's video line is for the other programs; this one
  // always writes through the BIOS.
  s.SetDirectVideo(false);
  s.SetCursorVisible(false);
  {
    // Held only while the run reads or writes: not while the sysop edits.
    RunLock lock = TakeRunLock(p, "QZCONFIG");
    Settle(p, run);
    run.Config = LoadConfig(p);
  }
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
  s.SetCursorVisible(true);
  CheckRequiredFiles(p, run.Config.MapBaseName);
}

}  // namespace qz
