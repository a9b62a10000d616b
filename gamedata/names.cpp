// The game's constant name tables, entry for entry as the game has them.
#include "gamedata/names.h"

namespace qz {

// Slot 0 is blank so that a month number indexes directly. The second month's spelling is part of
// the data: the long date text shows it as is, and the calendar tests compare against it letter
// for letter.
const std::array<std::string_view, 13> MonthNames = {
    "",     "January", "Feburary",  "March",   "April",    "May",     "June",
    "July", "August",  "September", "October", "November", "December"};

const std::array<std::string_view, 7> DayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                  "Thursday", "Friday", "Saturday"};

// Doubles from 1000 up to 256000, then climbs by 150000 four times to 856000 before the jump to
// 4000000, so no single formula replaces the table.
const std::array<int32_t, 14> ThresholdTable = {1000,   2000,   4000,   8000,   16000,
                                                32000,  64000,  128000, 256000, 406000,
                                                556000, 706000, 856000, 4000000};

// A player record stores the race as text, not as a position here, so renaming an entry leaves
// saved records with the old name.
const std::array<std::string_view, 5> RaceNames = {"New User", "Savian", "Xynthian", "ZZilenian",
                                                   "Dygamorian"};

const std::array<std::string_view, 5> CannonNames = {"Nil", "Plasma Cannon", "Gamma-Radix Cannon",
                                                     "Spore Sprayer", "Zaxtron Accelerator"};

const std::array<std::string_view, 16> WeaponNames = {
    "Nil",        "Steel Chain", "Salanger",  "Natase",   "TransAxe", "Electric Sword",
    "Tevix-Bahn", "Xendrix",     "Trilasm",   "Exavator", "Raxhaven", "SanPlizer",
    "Devastator", "Z-Tempest",   "Herculean", "TrigNet"};

const std::array<std::string_view, 5> AmmoNames = {"Nil", "ZZETs", "Power Pack", "Cirze Supply",
                                                   "Infinex"};

// Positions are saved in player records as item bytes, so entries must keep their order. The
// sysop's starting items 1, 1 and 6 read back as Rations twice and one Medical Kit.
const std::array<std::string_view, 36> ItemNames = {
    "Nil",           "Rations",        "Hemp Rope",
    "Silencer",      "Transmitter",    "Summoner",
    "Medical Kit",   "Thumpers",       "Galacticom",
    "Anti-Rad Suit", "Dynamite",       "Aerial Scan",
    "VacPack",       "Telegrasp",      "Red key",
    "Blue key",      "Green key",      "TechKit",
    "Rusted Wire",   "Clay Package",   "Alarm Clock",
    "Broken Keypad", "Code-Key",       "Alien Device",
    "TriKorder",     "Remote Control", "Human Skull",
    "Floppy Disk",   "Alien Skull",    "Hydrite Egg",
    "Nuclear Bomb",  "Combat Suit",    "Enviromental Suit",
    "GasMask",       "LandMine",       "Sniffer"};

const std::array<std::string_view, 6> ArmourNames = {"Nil",        "Leather",   "HeXonium",
                                                     "Laser Vest", "Shezvarin", "Reflecto"};

// A namespace-scope const is private to its source file by default; the extern declaration in
// names.h is what lets other files link to it.
const int16_t TableConstant10 = 10;

const std::array<std::string_view, 12> DrugNames = {
    "Nil",    "Morphazine", "Neurostim", "Neurostin", "Slammer", "Pycho",
    "Killer", "Ecstasy",    "Nightmare", "Harmony",   "Deadeye", "Detox"};

const std::array<std::string_view, 11> DiseaseNames = {
    "Nil",    "Pneumonia", "Malaria",      "Yellow Fever", "Hydrocism", "Staph",
    "Rabies", "Polio",     "Black Plague", "Delyria",      "Poison"};

}  // namespace qz
