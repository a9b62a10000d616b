// The transaction over the file layer: what a program sees while it is
// open, what the disk holds before and after its commit, its journal, and
// the settling of an interrupted one.
#include "transaction/transaction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/process.h"
#include "platform/program.h"
#include "platform/text.h"
#include "testing/crash_files.h"
#include "testing/forwarding_files.h"
#include "testing/memory_files.h"
#include "testing/param_name.h"
#include "testing/temp_dir.h"
#include "testing/test_platform.h"
#include "transaction/journal.h"

namespace qz {
namespace {

std::string ReadAll(Files& f, std::string_view name) {
  const FileHandle h = f.Open(name, OpenMode::ReadOnly);
  std::string out(static_cast<size_t>(f.Length(h)), '\0');
  f.ReadExact(h, 0, std::span<uint8_t>(reinterpret_cast<uint8_t*>(out.data()), out.size()));
  f.Close(h);
  return out;
}

void WriteAt(Files& f, std::string_view name, uint64_t at, std::string_view bytes,
             OpenMode mode = OpenMode::ReadWrite) {
  const FileHandle h = f.Open(name, mode);
  f.Write(h, at, Bytes(bytes));
  f.Close(h);
}

// The start every case works on: a record file, a log and a file to remove.
void PutStart(MemoryFiles& m) {
  m.Put("USERFILE.QZ", std::string(64, 'u'));
  m.Put("FRONTIER.QZ", "old news\r\n");
  m.Put("PRISON.QZ", "cells");
}

// The changes of a step, as a program makes them through its Files.
struct Script {
  const char* Name;
  std::function<void(Files&)> Run;
};
void PrintTo(const Script& c, std::ostream* os) { *os << c.Name; }

const std::vector<Script>& Scripts() {
  static const std::vector<Script> kScripts = {
      {"records in place",
       [](Files& f) {
         WriteAt(f, "USERFILE.QZ", 8, "ABCD");
         WriteAt(f, "userfile.qz", 10, "xyz");     // any case, overlapping the first
         WriteAt(f, "USERFILE.QZ", 60, "tail!!");  // across the end
       }},
      {"append, cut, append",
       [](Files& f) {
         WriteAt(f, "FRONTIER.QZ", 10, "line two\r\n");
         const FileHandle h = f.Open("FRONTIER.QZ", OpenMode::ReadWrite);
         f.Truncate(h, 4);
         f.Write(h, 6, Bytes("after a hole"));
         f.Close(h);
       }},
      {"replace by rename, then append",
       [](Files& f) {
         WriteAt(f, "FRONTIER.$$$", 0, "new log\r\n", OpenMode::CreateTruncate);
         f.Rename("FRONTIER.$$$", "FRONTIER.QZ");
         WriteAt(f, "FRONTIER.QZ", 9, "more\r\n");
       }},
      {"make, remove, grow",
       [](Files& f) {
         WriteAt(f, "SHIP.QZ", 0, std::string(10, '\x05'), OpenMode::CreateTruncate);
         f.Remove("PRISON.QZ");
         const FileHandle h = f.Open("USERFILE.QZ", OpenMode::ReadWrite);
         f.Truncate(h, 80);
         f.Close(h);
       }},
      {"a removed name made again",
       [](Files& f) {
         f.Remove("PRISON.QZ");
         WriteAt(f, "PRISON.QZ", 0, "new cells", OpenMode::CreateTruncate);
       }},
      {"written, cut inside what was written, grown",
       [](Files& f) {
         const FileHandle h = f.Open("USERFILE.QZ", OpenMode::ReadWrite);
         f.Write(h, 60, Bytes("abcdefgh"));
         f.Truncate(h, 62);
         f.Truncate(h, 70);
         f.Close(h);
       }},
      {"a file made and removed",
       [](Files& f) {
         WriteAt(f, "SHIP.QZ", 0, "gone", OpenMode::CreateTruncate);
         f.Remove("SHIP.QZ");
       }},
      // What the program reads back is kept in SEEN.QZ, so that it is compared too.
      {"read back: runs merged, a cut grown, a renamed file",
       [](Files& f) {
         std::string seen;
         const auto look = [&](FileHandle h, uint64_t at, size_t n) {
           std::string got(n, '?');
           got.resize(f.ReadSome(h, at, std::span(reinterpret_cast<uint8_t*>(got.data()), n)));
           seen += std::to_string(f.Length(h)) + ":" + got + "|";
         };
         WriteAt(f, "USERFILE.QZ", 0, "aa");
         WriteAt(f, "USERFILE.QZ", 4, "bb");
         WriteAt(f, "USERFILE.QZ", 2, "cc");  // touching both
         const FileHandle users = f.Open("USERFILE.QZ", OpenMode::ReadOnly);
         look(users, 0, 8);
         look(users, 60, 8);  // the end
         look(users, 64, 8);  // past it
         f.Close(users);
         const FileHandle news = f.Open("FRONTIER.QZ", OpenMode::ReadWrite);
         f.Truncate(news, 3);
         f.Truncate(news, 6);
         look(news, 0, 10);
         f.Close(news);
         const FileHandle cells = f.Open("PRISON.QZ", OpenMode::CreateTruncate);
         look(cells, 0, 4);
         f.Write(cells, 2, Bytes("x"));
         look(cells, 0, 4);
         f.Close(cells);
         f.Rename("FRONTIER.QZ", "NEWS.QZ");
         const FileHandle renamed = f.Open("news.qz", OpenMode::ReadOnly);
         look(renamed, 1, 10);
         f.Close(renamed);
         WriteAt(f, "SEEN.QZ", 0, seen, OpenMode::CreateTruncate);
       }},
  };
  return kScripts;
}

class Scripted : public ::testing::TestWithParam<Script> {};

// The same changes made straight on one directory and through a committed
// transaction on another leave the same files; while it is open the
// transaction shows them to the program and the disk holds none of them.
TEST_P(Scripted, CommittedEqualsTheChangesMadeDirectlyAndNothingReachesTheDiskBefore) {
  MemoryFiles direct, under;
  PutStart(direct);
  PutStart(under);
  GetParam().Run(direct);

  TransactionFiles tx(under);
  tx.Begin("a test");
  GetParam().Run(tx);
  for (const std::string& name : direct.Names()) EXPECT_EQ(ReadAll(tx, name), *direct.Get(name));
  for (const char* name : {"USERFILE.QZ", "FRONTIER.QZ", "PRISON.QZ", "SHIP.QZ", "NEWS.QZ"})
    EXPECT_EQ(tx.Exists(name), direct.Get(name).has_value()) << name;

  MemoryFiles start;
  PutStart(start);
  EXPECT_EQ(under.Names(), start.Names());
  for (const std::string& name : start.Names()) EXPECT_EQ(*under.Get(name), *start.Get(name));

  tx.Commit();
  EXPECT_FALSE(tx.InTransaction());
  EXPECT_EQ(under.Names(), direct.Names());
  for (const std::string& name : direct.Names()) EXPECT_EQ(*under.Get(name), *direct.Get(name));
  EXPECT_EQ(under.OpenHandles(), 0u);
}

TEST_P(Scripted, DiscardedOrDestroyedLeavesTheDiskAsItWas) {
  for (bool destroy : {false, true}) {
    MemoryFiles under, start;
    PutStart(under);
    PutStart(start);
    {
      TransactionFiles tx(under);
      tx.Begin("a test");
      GetParam().Run(tx);
      if (!destroy) tx.Discard();
    }
    EXPECT_EQ(under.Names(), start.Names());
    for (const std::string& name : start.Names()) EXPECT_EQ(*under.Get(name), *start.Get(name));
  }
}

INSTANTIATE_TEST_SUITE_P(Changes, Scripted, ::testing::ValuesIn(Scripts()),
                         [](const ::testing::TestParamInfo<Script>& info) {
                           std::string name;
                           for (char c : std::string(info.param.Name))
                             if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                           return name;
                         });

TEST(Transaction, OutsideOneEveryOperationReachesTheDiskAtOnce) {
  MemoryFiles under;
  PutStart(under);
  TransactionFiles tx(under);
  WriteAt(tx, "USERFILE.QZ", 0, "now");
  EXPECT_EQ(under.Get("USERFILE.QZ")->substr(0, 3), "now");
  tx.Remove("PRISON.QZ");
  EXPECT_FALSE(under.Get("PRISON.QZ"));
}

// The player file stays open across the whole run: written through a handle
// opened before Begin, the records still wait for the commit, and the file
// is written in place, so a handle another program holds on it sees them.
TEST(Transaction, AHandleOpenedBeforeBeginWritesInPlaceAtTheCommit) {
  MemoryFiles under;
  PutStart(under);
  TransactionFiles tx(under);
  const FileHandle players = tx.Open("USERFILE.QZ", OpenMode::ReadWrite);
  const FileHandle reader = tx.Open("USERFILE.QZ", OpenMode::ReadOnly);
  const FileHandle game = under.Open("USERFILE.QZ", OpenMode::ReadOnly);  // another node
  const FileHandle log = under.Open("FRONTIER.QZ", OpenMode::ReadOnly);
  tx.Begin("a test");
  tx.Write(players, 4, Bytes("slot"));
  WriteAt(tx, "FRONTIER.$$$", 0, "new", OpenMode::CreateTruncate);
  tx.Rename("FRONTIER.$$$", "FRONTIER.QZ");
  std::string seen(4, '\0');
  tx.ReadExact(players, 4, std::span<uint8_t>(reinterpret_cast<uint8_t*>(seen.data()), 4));
  EXPECT_EQ(seen, "slot");
  tx.ReadExact(reader, 4, std::span<uint8_t>(reinterpret_cast<uint8_t*>(seen.data()), 4));
  EXPECT_EQ(seen, "slot");  // through the other handle opened before Begin too
  under.ReadExact(game, 4, std::span<uint8_t>(reinterpret_cast<uint8_t*>(seen.data()), 4));
  EXPECT_EQ(seen, "uuuu");
  tx.Close(reader);
  tx.Commit();
  under.ReadExact(game, 4, std::span<uint8_t>(reinterpret_cast<uint8_t*>(seen.data()), 4));
  EXPECT_EQ(seen, "slot");              // the same file, written in place
  tx.Write(players, 0, Bytes("next"));  // open still, and outside a transaction at once
  EXPECT_EQ(under.Get("USERFILE.QZ")->substr(0, 8), "nextslot");
  tx.Close(players);
  std::string old(3, '\0');
  under.ReadExact(log, 0, std::span<uint8_t>(reinterpret_cast<uint8_t*>(old.data()), 3));
  EXPECT_EQ(old, "old");  // replaced by rename: the name holds a new file
  EXPECT_EQ(*under.Get("FRONTIER.QZ"), "new");
  under.Close(game);
  under.Close(log);
}

TEST(Transaction, ErrorsOfTheDirectoryComeWhereTheyWouldWithoutIt) {
  MemoryFiles under;
  PutStart(under);
  TransactionFiles tx(under);
  tx.Begin("a test");
  const auto codeOf = [](const std::function<void()>& f) -> int {
    try {
      f();
    } catch (const RunEnd& e) {
      return e.Code;
    }
    return 0;
  };
  EXPECT_EQ(codeOf([&] { tx.Open("MISSING.QZ", OpenMode::ReadWrite); }), 2);
  tx.Remove("PRISON.QZ");
  EXPECT_EQ(codeOf([&] { tx.Open("PRISON.QZ", OpenMode::ReadOnly); }), 2);
  EXPECT_EQ(codeOf([&] { tx.Remove("PRISON.QZ"); }), 2);
  EXPECT_EQ(codeOf([&] { tx.Open("USERFILE.QZ", OpenMode::CreateExclusive); }), 5);
  const FileHandle h = tx.Open("FRONTIER.QZ", OpenMode::ReadOnly);
  EXPECT_EQ(codeOf([&] { tx.Write(h, 0, Bytes("x")); }), 5);
  std::vector<uint8_t> past(20);
  EXPECT_EQ(codeOf([&] { tx.ReadExact(h, 0, past); }), 100);
  tx.Close(h);
}

// A stop signal that comes at the commit point: the change is written all
// the same, then the signal is noted again for the run to end by.
class SignalAtCommitPoint final : public ForwardingFiles {
 public:
  SignalAtCommitPoint(Files& inner, int signal) : ForwardingFiles(inner), signal_(signal) {}
  void SyncDirectory(std::string_view name) override {
    ForwardingFiles::SyncDirectory(name);
    if (name == kJournalFile && !sent_) {
      sent_ = true;
      NoteStopSignal(signal_);
    }
  }

 private:
  int signal_;
  bool sent_ = false;
};

TEST(Transaction, AStopSignalAfterTheCommitPointWaitsForTheChangeToBeWritten) {
  for (const int signal : {kSignalTerminate, kSignalHangUp}) {
    SCOPED_TRACE(signal);
    MemoryFiles under;
    PutStart(under);
    SignalAtCommitPoint signalling(under, signal);
    TransactionFiles tx(signalling);
    tx.Begin("a test");
    WriteAt(tx, "USERFILE.QZ", 0, "new");
    tx.Commit();
    EXPECT_EQ(under.Get("USERFILE.QZ")->substr(0, 3), "new");
    EXPECT_FALSE(under.Get(std::string(kJournalFile)));
    try {
      CheckForStopSignal();
      ADD_FAILURE() << "the signal was lost";
    } catch (const RunEnd& end) {
      EXPECT_EQ(end.Kind, EndKind::Signalled);
      EXPECT_EQ(end.Code, signal);
    }
  }
}

// What a commit creates, renames and flushes, in order.
class RecordingFiles final : public ForwardingFiles {
 public:
  using ForwardingFiles::ForwardingFiles;
  std::vector<std::string> Log;
  FileHandle Open(std::string_view name, OpenMode mode, uint32_t recordSize,
                  Permissions perms) override {
    if (mode == OpenMode::CreateTruncate) Log.push_back("create " + std::string(name));
    return ForwardingFiles::Open(name, mode, recordSize, perms);
  }
  void Rename(std::string_view from, std::string_view to) override {
    Log.push_back("rename " + std::string(from) + " " + std::string(to));
    ForwardingFiles::Rename(from, to);
  }
  void SyncDirectory(std::string_view name) override {
    Log.push_back("flush the directory of " + std::string(name));
    ForwardingFiles::SyncDirectory(name);
  }
};

// A game file that is a symbolic link to a file in another directory, given
// a whole new content in a transaction: at the commit the new content is
// prepared beside the file the link leads to (so that the rename stays on its
// file system) and renamed over it, and that directory is flushed; the link
// stays and leads to the new content, the file keeps its mode, and neither
// directory keeps a temporary file (nor the game's the journal).
TEST(Transaction, AReplacementAtTheCommitGoesThroughASymbolicLink) {
#ifdef _WIN32
  GTEST_SKIP() << "symbolic links to game files are a POSIX board's";
#else
  namespace fs = std::filesystem;
  const auto names = [](const fs::path& dir) {
    std::vector<std::string> here;
    for (const auto& e : fs::directory_iterator(dir)) here.push_back(e.path().filename().string());
    std::sort(here.begin(), here.end());
    return here;
  };
  for (const bool relative : {false, true}) {
    SCOPED_TRACE(relative ? "a relative link" : "an absolute link");
    TemporaryDirectory root("qz-link");
    const fs::path game = root.Path() / "game", elsewhere = root.Path() / "elsewhere";
    fs::create_directory(game);
    fs::create_directory(elsewhere);
    const fs::path target = elsewhere / "news.dat";
    { std::ofstream(target) << "old news\r\n"; }
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink(relative ? fs::path("../elsewhere/news.dat") : target, game / "FRONTIER.QZ");

    const std::unique_ptr<Files> files = MakeSystemFiles(game.string());
    RecordingFiles recording(*files);
    TransactionFiles tx(recording);
    tx.Begin("a test");
    WriteAt(tx, "FRONTIER.$$$", 0, "new log\r\n", OpenMode::CreateTruncate);
    tx.Rename("FRONTIER.$$$", "FRONTIER.QZ");
    tx.Commit();

    const std::string at = files->WrittenThrough("FRONTIER.QZ");
    EXPECT_TRUE(fs::equivalent(game / at, target)) << at;
    const std::string temp = (fs::path(at).parent_path() / "news.$$$").string();
    const std::vector<std::string> replacing{"create " + temp, "rename " + temp + " " + at,
                                             "flush the directory of " + at};
    EXPECT_NE(
        std::search(recording.Log.begin(), recording.Log.end(), replacing.begin(), replacing.end()),
        recording.Log.end())
        << ::testing::PrintToString(recording.Log);

    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(game / "FRONTIER.QZ")))
        << "the link was replaced by a file";
    EXPECT_EQ(fs::read_symlink(game / "FRONTIER.QZ"),
              relative ? fs::path("../elsewhere/news.dat") : target);
    EXPECT_EQ(ReadAll(*files, "FRONTIER.QZ"), "new log\r\n");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(names(game), std::vector<std::string>{"FRONTIER.QZ"});
    EXPECT_EQ(names(elsewhere), std::vector<std::string>{"news.dat"});
  }
#endif
}

// ------------------------------------------------------------- the journal

Journal SampleJournal() {
  Journal j;
  j.Label = "the daily maintenance of 5 March 1990";
  j.Changes.push_back({JournalChange::Write, Permissions::Shared, "USERFILE.QZ", 211, "record"});
  j.Changes.push_back({JournalChange::SetLength, Permissions::Shared, "FRONTIER.QZ", 4, ""});
  j.Changes.push_back({JournalChange::Replace, Permissions::NoOthers, "SHIP.QZ", 0, "0123456789"});
  j.Changes.push_back({JournalChange::Remove, Permissions::Shared, "PRISON.QZ", 0, ""});
  return j;
}

// `bytes` little-endian bytes of `value`.
std::string Le(uint64_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

// A journal's body with the trailer that vouches for it: its length and CRC.
std::string Sealed(const std::string& body) {
  return body + std::string("QZTREND\x01", 8) + Le(body.size(), 8) + Le(Crc32(Bytes(body)), 4);
}

const std::string kJournalHead("QZTRANS\x01", 8);

// The journal one release leaves is settled by the next: its bytes are fixed.
TEST(Journal, OneChangeHasItsByteImage) {
  Journal j;
  j.Label = "L";
  j.Changes.push_back({JournalChange::Write, Permissions::NoOthers, "A.QZ", 0x0102, "xy"});
  EXPECT_EQ(EncodeJournal(j), Sealed(kJournalHead + Le(1, 4) + "L" + Le(1, 4) + "\x01\x01" +
                                     Le(4, 2) + "A.QZ" + Le(0x0102, 8) + Le(2, 8) + "xy"));
}

TEST(Journal, RoundTripsAndAnythingShortOrDamagedIsNoJournal) {
  const Journal sample = SampleJournal();
  const std::string bytes = EncodeJournal(sample);
  const auto back = DecodeJournal(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(EncodeJournal(*back), bytes);
  EXPECT_EQ(back->Label, sample.Label);
  ASSERT_EQ(back->Changes.size(), sample.Changes.size());
  for (size_t i = 0; i < back->Changes.size(); ++i) {
    const JournalChange &got = back->Changes[i], &want = sample.Changes[i];
    EXPECT_EQ(got.Kind, want.Kind) << i;
    EXPECT_EQ(got.Perms, want.Perms) << i;
    EXPECT_EQ(got.Name, want.Name) << i;
    EXPECT_EQ(got.Offset, want.Offset) << i;
    EXPECT_EQ(got.Data, want.Data) << i;
  }
  for (size_t n = 0; n < bytes.size(); ++n)
    ASSERT_FALSE(DecodeJournal(bytes.substr(0, n))) << "cut at " << n;
  for (size_t at = 0; at < bytes.size(); ++at) {
    std::string bad = bytes;
    bad[at] = static_cast<char>(bad[at] ^ 0x10);
    ASSERT_FALSE(DecodeJournal(bad)) << "byte " << at;
  }
}

// Bodies whose trailer matches but whose fields do not fit together, as a
// release with another layout or a damaged disk's rewrite could leave them:
// each is no journal, and nothing is read past the file's end.
TEST(Journal, FieldsThatDoNotFitTheirBodyAreNoJournal) {
  const std::string label = Le(1, 4) + "L";
  const auto change = [](char kind, const std::string& name, const std::string& data) {
    return std::string{kind, '\0'} + Le(name.size(), 2) + name + Le(0, 8) + Le(data.size(), 8) +
           data;
  };
  const struct {
    const char* What;
    std::string Body;
  } kCases[] = {
      {"a label longer than the file", kJournalHead + Le(0xFFFFFFFF, 4) + "L" + Le(0, 4)},
      {"a label one byte past the file's end",
       kJournalHead + Le(1 + 4 + 20 + 1, 4) + "L" + Le(0, 4)},
      // The name takes all but 3 of the trailer's bytes: its offset runs past the end.
      {"an offset past the file's end",
       kJournalHead + label + Le(1, 4) + std::string("\x01\x00", 2) + Le(1 + 17, 2) + "X"},
      {"data longer than the file", kJournalHead + label + Le(1, 4) + std::string("\x01\x00", 2) +
                                        Le(1, 2) + "X" + Le(0, 8) + Le(uint64_t{1} << 62, 8)},
      {"a kind below the first", kJournalHead + label + Le(1, 4) + change('\x00', "X", "")},
      {"a kind past the last", kJournalHead + label + Le(1, 4) + change('\x05', "X", "")},
      {"more changes counted than written", kJournalHead + label + Le(2, 4) + change(1, "X", "")},
      {"a change after the counted ones", kJournalHead + label + Le(0, 4) + change(1, "X", "")},
  };
  for (const auto& c : kCases) EXPECT_FALSE(DecodeJournal(Sealed(c.Body))) << c.What;
}

// A journal torn anywhere after its label still names its transaction (a
// label of up to 200 bytes; a longer length is taken for damage).
TEST(Journal, ATornJournalNamesItsTransactionOnceItsLabelIsWhole) {
  const Journal sample = SampleJournal();
  const std::string bytes = EncodeJournal(sample);
  const size_t labelEnd = 8 + 4 + sample.Label.size();
  EXPECT_EQ(LabelOfTornJournal(bytes.substr(0, labelEnd - 1)), "");
  for (size_t n = labelEnd; n < bytes.size(); ++n)
    ASSERT_EQ(LabelOfTornJournal(bytes.substr(0, n)), sample.Label) << "torn at " << n;
  for (const size_t length : {size_t{200}, size_t{201}}) {
    Journal j;
    j.Label = std::string(length, 'a');
    EXPECT_EQ(LabelOfTornJournal(EncodeJournal(j).substr(0, 8 + 4 + length)),
              length == 200 ? j.Label : "")
        << length;
  }
}

TEST(Journal, Crc32IsTheUsualOne) { EXPECT_EQ(Crc32(Bytes("123456789")), 0xCBF43926u); }

// ------------------------------------------------------------- settling

TEST(Settle, AWholeJournalIsAppliedEvenTwiceAndRemoved) {
  MemoryFiles m;
  PutStart(m);
  const Journal j = SampleJournal();
  m.Put(std::string(kJournalFile), EncodeJournal(j));
  ApplyJournal(m, j);             // as if the interrupted run had applied it already
  m.Put("USERFILE.$$$", "half");  // and left a temporary file
  const SettleReport r = SettleInterruptedTransaction(m);
  EXPECT_TRUE(r.Journal && r.Completed);
  EXPECT_EQ(r.Files,
            (std::vector<std::string>{"USERFILE.QZ", "FRONTIER.QZ", "SHIP.QZ", "PRISON.QZ"}));
  EXPECT_EQ(r.Leftovers, std::vector<std::string>{"USERFILE.$$$"});
  EXPECT_EQ(m.Names(), (std::vector<std::string>{"FRONTIER.QZ", "SHIP.QZ", "USERFILE.QZ"}));
  // 211 is past its end: a hole of zeros before the record.
  EXPECT_EQ(*m.Get("USERFILE.QZ"), std::string(64, 'u') + std::string(147, '\0') + "record");
  EXPECT_EQ(*m.Get("FRONTIER.QZ"), "old ");
  EXPECT_EQ(*m.Get("SHIP.QZ"), "0123456789");
  EXPECT_EQ(SettledText("MAINTQZ", r),
            "MAINTQZ: finished the daily maintenance of 5 March 1990, which an interrupted run "
            "had committed to QZTRANS.JNL: wrote USERFILE.QZ, FRONTIER.QZ, SHIP.QZ, PRISON.QZ\n"
            "MAINTQZ: removed the temporary files of an interrupted run: USERFILE.$$$\n");
}

TEST(Settle, ATornJournalIsThrownAwayAndNothingElseChanges) {
  MemoryFiles m;
  PutStart(m);
  const std::string bytes = EncodeJournal(SampleJournal());
  m.Put(std::string(kJournalFile), bytes.substr(0, bytes.size() - 1));
  EXPECT_EQ(InspectJournal(m).State, JournalState::Unfinished);
  const SettleReport r = SettleInterruptedTransaction(m);
  EXPECT_TRUE(r.Journal);
  EXPECT_FALSE(r.Completed);
  MemoryFiles start;
  PutStart(start);
  EXPECT_EQ(m.Names(), start.Names());
  for (const std::string& name : start.Names()) EXPECT_EQ(*m.Get(name), *start.Get(name));
  EXPECT_NE(SettledText("QZCONFIG", r).find("threw away QZTRANS.JNL"), std::string::npos);
  EXPECT_EQ(SettledStatusLine(r),
            "Undid an interrupted run that had not committed: the daily maintenance of 5 March "
            "1990");
  EXPECT_EQ(InspectJournal(m).State, JournalState::None);
}

TEST(Settle, NothingToSettleTouchesNothing) {
  MemoryFiles m;
  PutStart(m);
  const SettleReport r = SettleInterruptedTransaction(m);
  EXPECT_FALSE(r.Settled());
  EXPECT_EQ(SettledText("MAINTQZ", r), "");
  EXPECT_EQ(SettledStatusLine(r), "");
}

// The power goes at every operation of a commit: once the next program has
// settled, each image holds the whole old state or the whole new one.
TEST(Settle, APowerCutAnywhereInACommitLeavesTheOldOrTheNewWhole) {
  MemoryFiles startFiles, endFiles;
  PutStart(startFiles);
  PutStart(endFiles);
  const auto change = [](Files& f) {
    for (const Script& s : Scripts()) {
      if (std::string(s.Name) == "a removed name made again") continue;
      s.Run(f);
    }
  };
  change(endFiles);
  const auto asImage = [](const MemoryFiles& m) {
    DiskImage image;
    for (const std::string& name : m.Names()) image[name] = *m.Get(name);
    return image;
  };
  const DiskImage start = asImage(startFiles), end = asImage(endFiles);

  uint64_t operations = 0, images = 0, old = 0, renewed = 0;
  for (uint64_t cut = 1;; ++cut) {
    TestPlatform tp(FilesIn::Memory);
    for (const auto& [name, bytes] : start) tp.WriteFile(name, bytes);
    CrashFiles disk(*tp.files, start);
    TransactionFiles tx(disk);
    tx.Begin("a test");
    change(tx);
    disk.CrashAt(disk.OperationCount() + cut);
    bool wasCut = false;
    try {
      tx.Commit();
    } catch (const PowerCut&) {
      wasCut = true;
    }
    if (!wasCut) {
      operations = cut - 1;
      EXPECT_EQ(disk.Live(), end);
      break;
    }
    for (const CrashFiles::Image& image : disk.Images(64, 16, cut)) {
      ++images;
      TestPlatform after(FilesIn::Memory);
      for (const auto& [name, bytes] : image.Files) after.WriteFile(name, bytes);
      SettleInterruptedTransaction(*after.files);
      const DiskImage got = after.Contents();
      if (got == start) {
        ++old;
      } else if (got == end) {
        ++renewed;
      } else {
        ADD_FAILURE() << "cut at " << disk.Describe(cut) << ": neither old nor new\n"
                      << disk.Explain(image);
        return;
      }
    }
  }
  EXPECT_GT(operations, 10u);
  EXPECT_GT(old, 0u);
  EXPECT_GT(renewed, 0u);
  std::printf("[ commit ] %llu operations, %llu images: %llu old, %llu new\n",
              static_cast<unsigned long long>(operations), static_cast<unsigned long long>(images),
              static_cast<unsigned long long>(old), static_cast<unsigned long long>(renewed));
}

// ------------------------------------------------------------- the run lock

// A clock whose pauses let the other holder go after a few of them.
class ReleasingClock final : public VirtualClock {
 public:
  ReleasingClock(Files& holder, int after)
      : VirtualClock(TestPlatform::kStart), holder_(holder), after_(after) {}
  void Pause(uint32_t ms) override {
    VirtualClock::Pause(ms);
    if (--after_ == 0) holder_.UnlockRun();
  }

 private:
  Files& holder_;
  int after_;
};

TEST(RunLock, OneHolderAtATimeOnADirectory) {
  TestPlatform tp;
  auto other = MakeSystemFiles(tp.Dir());
  ASSERT_TRUE(tp.files->TryLockRun());
  EXPECT_FALSE(other->TryLockRun());
  tp.files->UnlockRun();
  EXPECT_TRUE(other->TryLockRun());
  EXPECT_FALSE(tp.files->TryLockRun());
  other.reset();  // a run that ends drops it
  EXPECT_TRUE(tp.files->TryLockRun());
  tp.files->UnlockRun();
  EXPECT_TRUE(tp.Contents().empty());  // nothing left in the directory
}

TEST(RunLock, AMovedLockIsHeldByItsNewOwnerAndGoesWithIt) {
  TestPlatform tp;
  auto other = MakeSystemFiles(tp.Dir());
  {
    RunLock first = TakeRunLock(tp.Get(), "MAINTQZ");
    RunLock second;
    second = std::move(first);
    EXPECT_TRUE(second.Held());
    EXPECT_FALSE(first.Held());  // NOLINT(bugprone-use-after-move): moved from on purpose
    EXPECT_FALSE(other->TryLockRun());
  }
  EXPECT_TRUE(other->TryLockRun());
  other->UnlockRun();
}

TEST(RunLock, ASecondRunWaitsSayingSoOnceAndGetsItWhenTheFirstEnds) {
  TestPlatform tp;
  auto first = MakeSystemFiles(tp.Dir());
  ASSERT_TRUE(first->TryLockRun());
  ReleasingClock clock(*first, 8);
  Platform p{*tp.files, clock, tp.random, tp.screen, tp.keys};
  (void)TakeToldStandardError();
  {
    RunLock lock = TakeRunLock(p, "MAINTQZ");
    EXPECT_TRUE(lock.Held());
    EXPECT_EQ(clock.TotalPausedMs(), 8u * kRunLockPollMs);
    EXPECT_FALSE(first->TryLockRun());
  }
  EXPECT_TRUE(first->TryLockRun());  // released with the RunLock
  EXPECT_EQ(TakeToldStandardError(),
            "MAINTQZ: waiting for another run of the game's programs on this machine to end (at "
            "most 60 seconds)\n");
}

TEST(RunLock, AfterSixtySecondsTheRunEndsWithHalt26) {
  TestPlatform tp;
  auto first = MakeSystemFiles(tp.Dir());
  ASSERT_TRUE(first->TryLockRun());
  (void)TakeToldStandardError();
  try {
    (void)TakeRunLock(tp.Get(), "QZCONV");
    FAIL() << "took a lock another holds";
  } catch (const RunEnd& end) {
    EXPECT_EQ(end.Kind, EndKind::Halt);
    EXPECT_EQ(end.Code, 26);
    EXPECT_EQ(end.Detail, kRunLockHeldText);
  }
  EXPECT_EQ(tp.clock.TotalPausedMs(), kRunLockWaitMs);
  EXPECT_NE(TakeToldStandardError().find("QZCONV: waiting"), std::string::npos);
}

}  // namespace
}  // namespace qz
