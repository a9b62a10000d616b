/*
 * Looks up the texts and codes with which the maintenance program ends. Halt messages come from a
 * table indexed by the code itself, run-time error messages from a switch, and a reading of the
 * configuration is mapped to a halt code that the table can then put into words. Nothing here
 * prints or ends the program.
 */
#include "halts/halts.h"

#include <array>
#include <stdexcept>
#include <string>

#include "gamedata/names.h"
#include "platform/errors.h"

namespace qz {

namespace {

std::string NotFound(std::string_view name) {
  return std::string(name) + " Not Found - Run QZCONFIG!";
}

// Built on the first call, since NotFound joins its texts at run time, and kept until the program
// ends, so the views HaltMessage hands out stay valid.
const std::array<std::string, 33>& HaltMessages() {
  // The position is the halt code, 0 to 32: a line inserted in the middle would shift the message
  // of every later code. A line too few would still compile and leave the last one empty.
  static const std::array<std::string, 33> messages = {
      "",
      "QZCONFIG.DAT file not found!  Run QZCONFIG.",
      "Error in Time-Between-Calls field in QZCONFIG!",
      "Error in Time-Per-Call field in QZCONFIG!",
      "Error In Combat-Action field in QZCONFIG!",
      "BBSINFO.QZ file not found!  Refer to the manual.",
      "Invalid System Date",
      NotFound(kKrathmorFile),
      NotFound(kEmail2File),
      NotFound(kMessagesFile),
      NotFound(kEmail1File),
      NotFound(kFrontierFile),
      NotFound(kNukemFile),
      NotFound(kItemsFile),
      NotFound(kFameFile),
      NotFound(kTeamsFile),
      NotFound(kInformFile),
      NotFound(kBasesFile),
      NotFound(kUserFile),
      "Error in Map file has occured - Check QZCONFIG!",
      "The Complex not found on Map 1!",
      "DESC.DAT file for combat is missing!",
      "MONSTER.DAT file for monsters is missing!",
      "PRISON.MAP file is missing!",
      NotFound(kPrisonFile),
      "Lost Carrier!  Aborting program.",
      "Aborting due to Multinode play.",
      "Error Loading OVERLAY file.",
      "The Hydrite Prison not found on Map 3!",
      "Run maintenance program MAINTQZ.EXE!",
      "Map File Using Old Map Format - RUN EDITQZII to Convert it",
      "Topten Color Bulletin points to a Bad Path!",
      "Topten ASCII Bulletin points to a Bad Path!",
  };
  return messages;
}

}  // namespace

std::string_view HaltMessage(uint16_t code) {
  const auto& messages = HaltMessages();
  // Code 32 is the last entry; 33 and above give an empty view instead of reading past the array.
  return code < messages.size() ? std::string_view(messages[code]) : std::string_view();
}

std::string_view RunTimeErrorMessage(uint16_t code) {
  switch (code) {
    case kErrFileNotFound: return "File Not Found";
    case kErrDiskWrite: return "Write Error! Disk possibly full!";
    case kErrBadNumber: return "Bad format On read of Data";
    case kErrWriteProtected: return "Disk is write protected";
    case kErrDriveNotReady: return "Drive Not Ready";
    case kErrRange: return "Possible SubScript out of range?";
    case kErrHeapOverflow: return "Heap Overflow ";
    default: return "Unknown Error";
  }
}

uint16_t HaltOfConfigReading(const MaintConfigReading& reading) {
  // Missing comes first: for a missing file BadNumberLine is not looked at.
  if (reading.Missing) return kHaltConfigMissing;
  switch (reading.BadNumberLine) {
    case 0: return kHaltComplete;
    case 2: return kHaltBadHoursBetweenCalls;
    case 5: return kHaltBadMinutesPerPlayer;
    case 7: return kHaltBadCombatDelay;
    default:
      // The reader checks lines 2, 5 and 7 only.
      throw std::logic_error("no halt for a bad number on configuration line " +
                             std::to_string(reading.BadNumberLine));
  }
}

}  // namespace qz
