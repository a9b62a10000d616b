/*
 * Turns a failed file operation into the numbers and words of a run-time error. A FailureKind
 * selects the code and a plain reason, while the file name and the operation are packed by
 * FilePlace into the place. FileCodeOf supplies the file half of that place, and the kFileOpNames
 * table supplies the wording for the operation half. The functions keep no state, and a value they
 * do not recognise gets a fallback answer, not an error of its own.
 */
#include "platform/errors.h"

#include <cstddef>
#include <iterator>
#include <string>

#include "platform/text.h"

namespace qz {

namespace {

// The entry of an operation, by its code; nullptr for a number that is none.
const FileOpNames* NamesOf(FileOp op) {
  // Codes start at 1 and the table at 0, so Truncate (10) is entry 9. The range is tested before
  // the subtraction, because an ErrorPlace can carry any low byte, including 0.
  const auto code = static_cast<size_t>(op);
  return code >= 1 && code <= std::size(kFileOpNames) ? &kFileOpNames[code - 1] : nullptr;
}

}  // namespace

std::string_view FileOpWord(FileOp op) {
  const FileOpNames* names = NamesOf(op);
  return names != nullptr ? names->Word : "?";
}

std::string_view FileOpAction(FileOp op) {
  const FileOpNames* names = NamesOf(op);
  return names != nullptr ? names->Action : "cannot use";
}

uint16_t RunTimeCodeFor(FailureKind kind) {
  switch (kind) {
    case FailureKind::NotFound: return kErrFileNotFound;
    case FailureKind::NameTooLong: return kErrPathNotFound;
    case FailureKind::TooManyOpen: return kErrTooManyFiles;
    case FailureKind::AccessDenied:
    case FailureKind::Exists: return kErrAccessDenied;
    case FailureKind::NoSpace: return kErrDiskWrite;
    case FailureKind::ReadOnly: return kErrWriteProtected;
    case FailureKind::NotReady: return kErrDriveNotReady;
    case FailureKind::IoError: return kErrDeviceIo;
    case FailureKind::NoMemory: return kErrHeapOverflow;
    case FailureKind::Other: return kErrAccessDenied;
  }
  // Reached only by a value that is none of the enumerators, which then counts as Other does.
  return kErrAccessDenied;
}

std::string_view ReasonFor(FailureKind kind) {
  switch (kind) {
    case FailureKind::NotFound: return "No such file or directory";
    case FailureKind::AccessDenied: return "Permission denied";
    case FailureKind::Exists: return "File exists";
    case FailureKind::NoSpace: return "No space left on device";
    case FailureKind::ReadOnly: return "Read-only file system";
    case FailureKind::NotReady: return "No such device or address";
    case FailureKind::IoError: return "Input/output error";
    case FailureKind::TooManyOpen: return "Too many open files";
    case FailureKind::NameTooLong: return "File name too long";
    case FailureKind::NoMemory: return "Cannot allocate memory";
    case FailureKind::Other: return "Operation failed";
  }
  return "Operation failed";
}

namespace {

// The size test comes first: with a shorter s the subtraction would wrap round and substr would
// throw.
bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

}  // namespace

ErrorPlace FilePlace(std::string_view name, FileOp op, uint64_t record) {
  // A write to FAME.QZ gives 4 * 256 + 4 = 1028, and FileOpOf gets the 4 back from the low byte.
  // Record 65537 is reported as 1.
  return ErrorPlace{static_cast<uint16_t>(FileCodeOf(name) * 256 + static_cast<uint16_t>(op)),
                    static_cast<uint16_t>(record & 0xFFFF)};
}

uint8_t FileCodeOf(std::string_view name) {
  // Only the last component of a path names the file.
  if (auto slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  const std::string u = UpperCaseText(name);

  // The position in this list is the code (index 0 gives 1), so inserting or reordering names
  // changes the codes that error places report.
  static constexpr std::string_view kDataFiles[] = {
      "BASES.QZ",    "EMAIL1.QZ", "EMAIL2.QZ",   "FAME.QZ",     "FRONTIER.QZ",
      "INFORM.QZ",   "ITEMS.QZ",  "MESSAGES.QZ", "MONSTER.DAT", "NUKEM.QZ",
      "KRATHMOR.QZ", "PRISON.QZ", "SHIP.QZ",     "TEAMS.QZ",    "USERFILE.QZ",
  };
  for (size_t i = 0; i < std::size(kDataFiles); ++i) {
    if (u == kDataFiles[i]) return static_cast<uint8_t>(i + 1);
  }
  struct Named {
    std::string_view Name;
    uint8_t Code;
  };
  static constexpr Named kOthers[] = {
      {"QZCONFIG.DAT", 16}, {"QZNODE.DAT", 17}, {"FRONTIER.OLD", 18}, {"PRISON.MAP", 26},
      {"NEWBASE.QZ", 32},   {"NEWUSER.QZ", 33}, {"NEWFAME.QZ", 34},   {"NUKEM.NEW", 35},
  };
  for (const Named& n : kOthers) {
    if (u == n.Name) return n.Code;
  }
  // Map levels: any base name with the extension .MP1 to .MP5.
  if (u.size() > 4 && u.compare(u.size() - 4, 3, ".MP") == 0) {
    // The digit gives the level: "X.MP3" becomes 21 + 2 = 23. The size test above requires at
    // least one character before the extension.
    const char digit = u.back();
    if (digit >= '1' && digit <= '5') return static_cast<uint8_t>(21 + (digit - '1'));
  }
  if (EndsWith(u, ".$$$")) return 40;
  return 0;
}

}  // namespace qz
