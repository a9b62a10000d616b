// The closing check for the files the game needs and nothing here creates.
#include "config/config_editor.h"
#include "console/toolkit.h"

namespace qz {

// Carries out the last step of a run, reached whether the settings were saved or discarded.
// CheckRequiredFiles builds the list for the map name in hand, tests its entries through
// CheckRequiredFile and remembers whether one was missing, which decides on the all-clear line.
// Missing files are reported but do not stop the run.
std::array<RequiredFile, 17> RequiredFiles(std::string_view mapBaseName) {
  const std::string base(mapBaseName);
  return {{
      {"MONSTER.DAT", "The Monster File"},
      {"DESC.DAT", "The Description File"},
      {"BADNAME.DAT", "The Bad Names File"},
      {"CLOGON.TXT", "The Color Logon File"},
      {"ALOGON.TXT", "The Ascii Logon File"},
      {"DEATH.TXT", "The Death File"},
      {"DISEASES.TXT", "The List of Diseases"},
      {"INVNTORY.TXT", "The Inventory File"},
      {"MENUSC.TXT", "The List of Color Menus"},
      {"MENUSA.TXT", "The List of Ascii Menus"},
      {"USERDOCS.TXT", "The User Documentation File"},
      {"PRISON.MAP", "The Prison Map File"},
      {base + ".MP1", "The Map for Level 1"},
      {base + ".MP2", "The Map for Level 2"},
      {base + ".MP3", "The Map for Level 3"},
      {base + ".MP4", "The Map for Level 4"},
      {base + ".MP5", "The Map for Level 5"},
  }};
}

bool CheckRequiredFile(Platform& p, std::string_view name, std::string_view description) {
  // The cut form is used for the lookup as well as the warning, so the name shown is exactly the
  // name tested.
  name = name.substr(0, 80);
  description = description.substr(0, 80);
  if (p.files.Exists(name)) return false;
  Screen& s = p.screen;
  s.Write("WARNING: ");
  s.Write(description);
  s.Write(" [");
  s.Write(name);
  s.Write("] must be in this directory!");
  s.WriteLn();
  return true;
}

void CheckRequiredFiles(Platform& p, std::string_view mapBaseName) {
  Screen& s = p.screen;
  s.WriteLn();
  s.TextColor(kWhite);
  s.Write("Checking for required files for Krathmor II: ");
  s.WriteLn();
  s.WriteLn();
  // Set once for all warnings, because CheckRequiredFile writes in whatever colour is current.
  s.TextColor(kLightRed);
  bool anyFileMissing = false;
  // A miss does not end the loop, so one run lists every missing file.
  for (const RequiredFile& f : RequiredFiles(mapBaseName))
    if (CheckRequiredFile(p, f.Name, f.Description)) anyFileMissing = true;
  if (!anyFileMissing) {
    s.WriteLn();
    s.TextColor(kWhite);
    s.TextBackground(kBlack);
    s.Write("All Files Seem to be in the proper place!!");
    s.WriteLn();
  }
  s.WriteLn();
  s.TextColor(kYellow);
  s.Write("Configuration complete.");
  s.WriteLn();
  s.WriteLn();
  s.TextColor(kWhite);
}

}  // namespace qz
