// QZVIEW changes nothing: its files refuse every change, it works in a
// read-only directory on read-only files, and a file that changes while it
// is read is named, not fatal.
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "testing/file_modes.h"
#include "testing/forwarding_files.h"
#include "view/tests/view_fixture.h"

namespace qz::testing_view {
namespace {

class ReadOnlyTest : public ViewTest {};

TEST_F(ReadOnlyTest, TheFilesRefuseEveryChangeBeforeItReachesTheDirectory) {
  Seal();
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"open for reading and writing", [&] { readOnly.Open("USERFILE.QZ", OpenMode::ReadWrite); }},
      {"create", [&] { readOnly.Open("NEW.QZ", OpenMode::CreateTruncate); }},
      {"exclusive create", [&] { readOnly.Open("QZNODE.DAT", OpenMode::CreateExclusive); }},
      {"rename", [&] { readOnly.Rename("SHIP.QZ", "SHIP.OLD"); }},
      {"remove", [&] { readOnly.Remove("SHIP.QZ"); }},
      {"carry owner and mode",
       [&] { readOnly.CarryOwnerAndMode("SHIP.QZ", "NUKEM.QZ", Permissions::Shared); }},
      {"flush the directory", [&] { readOnly.SyncDirectory("SHIP.QZ"); }},
      {"test for writing", [&] { readOnly.RequireWritable("SHIP.QZ"); }},
  };
  for (const auto& [what, change] : changes) EXPECT_THROW(change(), std::logic_error) << what;

  // A handle opened for reading cannot be written, cut or flushed through them.
  RecordFile f(readOnly, "SHIP.QZ", 1, OpenMode::ReadOnly);
  std::array<uint8_t, 1> b{};
  f.Read(9, b);
  EXPECT_EQ(b[0], 10);
  EXPECT_THROW(f.Write(0, b), std::logic_error);
  EXPECT_THROW(readOnly.Truncate(f.Handle(), 0), std::logic_error);
  EXPECT_THROW(f.Sync(), std::logic_error);
  f.Close();
  // The time of the last change comes through.
  EXPECT_EQ(readOnly.LastWrittenText("ship.qz"), "2001-01-01 12:00:00");
}

// Mode bits and an ordinary user: POSIX by nature (Windows has neither).
#ifndef _WIN32
TEST_F(ReadOnlyTest, EveryModeInAReadOnlyDirectoryOfReadOnlyFilesAsAnOrdinaryUser) {
  Seal();
  const std::string dir = tp.Dir();
  for (const auto& e : std::filesystem::directory_iterator(dir))
    ASSERT_TRUE(SetPermissions(e.path(), 0444));
  ASSERT_TRUE(SetPermissions(tp.PathOf("BASES.QZ"), 0));  // one file nobody may read
  ASSERT_TRUE(SetPermissions(dir, 0555));
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  for (const Case& c : std::vector<Case>{{{"--check"}, 2}, {{"--json"}, 0}, {{"--plain"}, 0}}) {
    const auto end = EndInChild([&] {
      BecomeOrdinaryUser();
      std::string out, err;
      RunEnd report;
      report.Kind = EndKind::Halt;
      report.Code = static_cast<uint16_t>(RunView(p, ParseViewCommand(c.args), out, err));
      report.Detail = out + err;
      throw report;
    });
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->Code, c.status) << c.args[0] << ": " << end->Detail;
    if (c.args[0] == "--check") {
      // The file nobody may read, then every file read that this user may not
      // write as the programs will, and the directory; nothing else.
      EXPECT_TRUE(end->Detail.starts_with(
          "error: BASES.QZ: cannot be read: access denied (run-time error 5); every program that "
          "opens it ends with this run-time error.\n"))
          << end->Detail;
      size_t rights = 0, lines = 0;
      for (size_t at = 0; (at = end->Detail.find('\n', at)) != std::string::npos; ++at) ++lines;
      for (size_t at = 0; (at = end->Detail.find("may not", at)) != std::string::npos; ++at)
        ++rights;
      EXPECT_EQ(rights, 20u) << end->Detail;  // 14 files (BASES.QZ unread), 5 levels, the directory
      EXPECT_EQ(lines, 21u) << end->Detail;
      EXPECT_NE(end->Detail.find("error: the game's directory: the user running this check may "
                                 "not create files in it (Permission denied)"),
                std::string::npos);
    }
    if (c.args[0] == "--json") {
      const auto d = nlohmann::json::parse(end->Detail);
      EXPECT_EQ(d["summary"]["players_in_use"], 5);
      EXPECT_EQ(d["check"]["status"], 2);
    }
  }
  SetPermissions(dir, 0700);
  for (const auto& e : std::filesystem::directory_iterator(dir)) SetPermissions(e.path(), 0644);
}
#endif

// The game on another node writes USERFILE.QZ while it is read.
class GrowingFiles final : public ForwardingFiles {
 public:
  GrowingFiles(Files& inner, std::string name) : ForwardingFiles(inner), name_(std::move(name)) {}
  FileHandle Open(std::string_view n, OpenMode m, uint32_t r, Permissions p) override {
    FileHandle h = ForwardingFiles::Open(n, m, r, p);
    if (n == name_) watched_ = h.Id;
    return h;
  }
  uint64_t Length(FileHandle h) override {
    const uint64_t n = ForwardingFiles::Length(h);
    if (h.Id != watched_) return n;
    return lengths_++ == 0 ? n : n + kPlayerRecordSize;  // a slot more at the second look
  }
  void Close(FileHandle h) override {
    if (h.Id == watched_) watched_ = -1;
    ForwardingFiles::Close(h);
  }

 private:
  std::string name_;
  int watched_ = -1;
  int lengths_ = 0;
};

TEST_F(ReadOnlyTest, AFileThatGrowsWhileItIsReadIsNamedAndShownAsRead) {
  Seal();
  GrowingFiles growing(readOnly, "USERFILE.QZ");
  Platform busy{growing, tp.clock, tp.random, tp.screen, tp.keys};
  std::string out, err;
  EXPECT_EQ(RunView(busy, ParseViewCommand(std::vector<std::string>{"--check"}), out, err), 1);
  EXPECT_EQ(
      out,
      "warning: USERFILE.QZ: changed while it was read (21311 bytes, then 21522); the game is probably being "
      "played; shown as it was read; look again when the game is idle.\n");
  const GameState g = LoadGame(busy);
  EXPECT_EQ(g.Players().size(), 5u);
}

TEST_F(ReadOnlyTest, AFileTheGameHoldsOpenIsReadToo) {
  // Another program with the player file open for writing changes nothing for the viewer.
  Seal();
  RecordFile held(*tp.files, "USERFILE.QZ", kPlayerRecordSize, OpenMode::ReadWrite);
  const GameState g = LoadGame(p);
  EXPECT_EQ(g.Players().size(), 5u);
  held.Close();
}

}  // namespace
}  // namespace qz::testing_view
