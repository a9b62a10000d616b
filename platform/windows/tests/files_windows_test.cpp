// The Windows file backend against the real file system: its error codes,
// exclusive create, and a replacement that Windows refuses.
#include <windows.h>

#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/windows/error_codes.h"
#include "platform/windows/system_error.h"
#include "testing/test_platform.h"

namespace qz {
namespace {

// `files` is bound to an object that `tp` owns, and members are initialised in the order they are
// declared, so `tp` must stay above it.
class WindowsFilesTest : public ::testing::Test {
 protected:
  std::wstring WidePath(const std::string& name) const { return win::Widen(tp.PathOf(name)); }
  TestPlatform tp;
  Files& files = *tp.files;
};

// Each case must end in a run-time error with the given code, whichever Windows error lies beneath
// it. The file is made as ship.qz and opened as SHIP.QZ, so the cases also need names to match in
// any letter case.
TEST_F(WindowsFilesTest, FailuresGiveTheRunTimeCodesOfLinux) {
  tp.WriteFile("ship.qz", "ships");
  // Set after the text is written, since the attribute refuses later opens for writing.
  ASSERT_TRUE(SetFileAttributesW(WidePath("ship.qz").c_str(), FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(CreateDirectoryW(WidePath("DIR.QZ").c_str(), nullptr));
  struct Case {
    const char* What;
    std::function<void()> Run;
    uint16_t Code;
    std::optional<ErrorPlace> Place;
  };
  // A case with std::nullopt for its place has only its kind, code and reason checked.
  const Case cases[] = {
      {"missing file opened", [&] { files.Open("FAME.QZ", OpenMode::ReadOnly); }, 2,
       FilePlace("FAME.QZ", FileOp::Open)},
      {"file in a missing folder", [&] { files.Open("NONE/FAME.QZ", OpenMode::ReadWrite); }, 2,
       std::nullopt},
      {"missing file removed", [&] { files.Remove("FAME.QZ"); }, 2,
       FilePlace("FAME.QZ", FileOp::Delete)},
      {"missing file renamed", [&] { files.Rename("NEWUSER.QZ", "USERFILE.QZ"); }, 2,
       FilePlace("NEWUSER.QZ", FileOp::Rename)},
      {"read-only file opened for writing", [&] { files.Open("SHIP.QZ", OpenMode::ReadWrite); }, 5,
       FilePlace("SHIP.QZ", FileOp::Open)},
      {"read-only file truncated", [&] { files.Open("SHIP.QZ", OpenMode::CreateTruncate); }, 5,
       FilePlace("SHIP.QZ", FileOp::Create)},
      {"directory opened", [&] { files.Open("DIR.QZ", OpenMode::ReadOnly); }, 5, std::nullopt},
      {"read-only file must be writable", [&] { files.RequireWritable("ship.QZ"); }, 5,
       FilePlace("SHIP.QZ", FileOp::Open)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    auto end = EndOf(c.Run);
    ASSERT_TRUE(end);
    EXPECT_EQ(end->Kind, EndKind::RunTimeError);
    EXPECT_EQ(end->Code, c.Code);
    if (c.Place) {
      EXPECT_EQ(end->Place.Segment, c.Place->Segment);
      EXPECT_EQ(end->Place.Offset, c.Place->Offset);
    }
    EXPECT_FALSE(end->Reason.empty());  // the system's own words
  }
  // None of the refused calls, the truncating open included, may have emptied the file.
  EXPECT_EQ(tp.ReadFile("ship.qz"), "ships");
  // Windows does not delete a file marked read-only; clearing the attribute lets it be removed
  // again.
  EXPECT_TRUE(SetFileAttributesW(WidePath("ship.qz").c_str(), FILE_ATTRIBUTE_NORMAL));
}

// Presence by the name's attributes: a file that another process holds open
// with no sharing at all (a lock being made) is there, a folder is refused.
TEST_F(WindowsFilesTest, ExistsTellsPresenceWithoutOpeningTheFile) {
  EXPECT_FALSE(files.Exists("QZNODE.DAT"));
  // A share mode of 0 makes any second open fail with a sharing violation, so an Exists that
  // worked by opening the file could not pass the next check. CREATE_NEW also confirms that the
  // earlier Exists made no file.
  HANDLE held = CreateFileW(WidePath("QZNODE.DAT").c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                            nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(files.Exists("qznode.dat"));
  CloseHandle(held);
  ASSERT_TRUE(CreateDirectoryW(WidePath("BASES.QZ").c_str(), nullptr));
  // Look reports a folder as a kind of its own, while Exists ends the run with error 5 for the
  // same name.
  EXPECT_EQ(files.Look("BASES.QZ").Kind, FileLookKind::NotRegular);
  const auto end = EndOf([&] { (void)files.Exists("BASES.QZ"); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->Code, 5);
  EXPECT_EQ(end->Reason, kNotRegularReason);
}

// System messages usually end in a full stop and CR LF, so an untrimmed reason would fail here.
TEST_F(WindowsFilesTest, SystemReasonHasNoLineEnd) {
  const std::string reason = win::ReasonForWindowsError(win::kErrorFileNotFound);
  ASSERT_FALSE(reason.empty());
  EXPECT_EQ(reason.find_first_of("\r\n"), std::string::npos) << reason;
  EXPECT_NE(reason.back(), '.');
}

// The lock file exists as node1.lck and is asked for as NODE1.LCK: the exclusive create must fail
// with error 5 and leave the holder's text as it was.
TEST_F(WindowsFilesTest, ExclusiveCreateMakesANewFileAndRefusesAnyCaseOfAnOldOne) {
  tp.WriteFile("node1.lck", "held");
  auto end = EndOf([&] { files.Open("NODE1.LCK", OpenMode::CreateExclusive); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->Code, 5);
  EXPECT_EQ(tp.ReadFile("node1.lck"), "held");

  // A name not yet taken goes through, and the text is read back only after the handle is closed.
  const FileHandle h = files.Open("NODE2.LCK", OpenMode::CreateExclusive);
  files.Write(h, 0, Bytes("mine"));
  files.Sync(h);
  files.Close(h);
  EXPECT_EQ(tp.ReadFile("NODE2.LCK"), "mine");
}

TEST_F(WindowsFilesTest, PositionedWritesAndReadsPastTheEnd) {
  const FileHandle h = files.Open("BASES.QZ", OpenMode::CreateTruncate);
  // Four bytes written at offset 4 of an empty file make it 8 long, with a gap at 0 to 3. Writing
  // "ab" at 0 then fills half the gap and does not move the end.
  files.Write(h, 4, Bytes("late"));
  files.Write(h, 0, Bytes("ab"));
  EXPECT_EQ(files.Length(h), 8u);
  uint8_t buf[16] = {};
  // The buffer has room for 16 bytes, but only offsets 6 and 7 are left, so the count is 2.
  EXPECT_EQ(files.ReadSome(h, 6, buf), 2u);
  EXPECT_EQ(files.ReadSome(h, 100, buf), 0u);  // far past the end: nothing, no error
  files.Truncate(h, 3);
  EXPECT_EQ(files.Length(h), 3u);
  files.Close(h);
  // The third byte comes from the gap and reads as zero. The explicit length 3 keeps it in the
  // expected string, which would otherwise stop at "ab".
  EXPECT_EQ(tp.ReadFile("BASES.QZ"), std::string("ab\0", 3));
  EXPECT_FALSE(files.LastWrittenText("BASES.QZ").empty());
}

// The other handle shares reading and writing but not deletion (no FILE_SHARE_DELETE), and that is
// what makes Windows refuse to put another file in its place.
TEST_F(WindowsFilesTest, AReplacementRefusedOverAFileHeldOpenKeepsTheOldFileWhole) {
  tp.WriteFile("USERFILE.QZ", "the old players");
  // Another program holds the file open and does not let it be renamed over.
  HANDLE other =
      CreateFileW(WidePath("USERFILE.QZ").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  // The replacement lives inside the lambda, so it is already destroyed, with whatever cleaning up
  // it does, when the checks below look at the folder.
  auto end = EndOf([&] {
    FileReplacement r(files, "USERFILE.QZ");
    r.Write(0, Bytes("the new players, a longer text"));
    r.Commit();
  });
  // Closed before the assertions: a failing ASSERT returns at once and would leave the file held.
  CloseHandle(other);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->Kind, EndKind::RunTimeError);
  // Windows says ERROR_SHARING_VIOLATION (32), wine ERROR_ACCESS_DENIED (5):
  // both are run-time error 5.
  EXPECT_EQ(end->Code, 5);
  EXPECT_EQ(tp.ReadFile("USERFILE.QZ"), "the old players");
  // The failed attempt must leave no USERFILE.$$$ behind either.
  EXPECT_FALSE(tp.Has("USERFILE.$$$"));

  // Once the other program has let go, the same replacement goes through.
  FileReplacement r(files, "USERFILE.QZ");
  r.Write(0, Bytes("the new players"));
  r.Commit();
  EXPECT_EQ(tp.ReadFile("USERFILE.QZ"), "the new players");
}

}  // namespace
}  // namespace qz
