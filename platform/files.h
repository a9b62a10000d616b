// The game directory: every file the programs touch goes through Files.
//
// Names are relative to the game directory and matched without regard to
// letter case, as DOS did: an existing "userfile.qz" answers to USERFILE.QZ;
// a file that does not exist yet is created with the name as the program
// spells it. Every operation is checked: a failure raises a run-time error
// (run_end.h) with the code and place documented in errors.h. Reading past
// the end of a file with ReadExact raises 100.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors.h"
#include "platform/run_end.h"

namespace qz {

enum class OpenMode : uint8_t {
  ReadOnly,         // existing file, reading only
  ReadWrite,        // existing file, reading and writing (how record files are opened)
  CreateTruncate,   // create, or truncate an existing file to zero length; reading and writing
  CreateExclusive,  // create only if no file of that name (in any case) exists; else error 5
};

// The operation an open in a mode is, for its error place: Open, Create or
// CreateExclusive.
[[nodiscard]] FileOp OpenOp(OpenMode mode);
// What a failed open in a mode could not do: "cannot open for reading",
// "cannot open for reading and writing", "cannot create".
[[nodiscard]] std::string_view OpenAction(OpenMode mode);

enum class Permissions : uint8_t {
  Shared,  // rw-rw-r-- less the umask: the usual data file
  // Files holding secrets (the players' passwords): never any permission for
  // others, otherwise as the sysop set the game up. Made rw-rw---- less the
  // umask (0660 under umask 002, 0640 under 022, 0600 under 077); truncated
  // or replaced, the file keeps its mode less every permission for others.
  NoOthers,
};

struct FileHandle {
  int Id = -1;
  [[nodiscard]] bool IsOpen() const { return Id >= 0; }
};

// What stands under a name, as FileExists needs to know it.
enum class FileLookKind : uint8_t {
  Missing,     // nothing under the name
  Readable,    // a regular file that can be opened for reading
  Unreadable,  // a regular file that cannot be opened for reading (Reason says why)
  NotRegular,  // a directory, FIFO, socket or device: never a game file
};

struct FileLook {
  FileLookKind Kind = FileLookKind::Missing;
  std::string Reason;  // the system's words for Unreadable ("Permission denied")
};

// The reason a run-time error gives for a name under which stands something
// other than a regular file.
inline constexpr std::string_view kNotRegularReason = "not a regular file";

// Raises that error: run-time error 5 at the place, naming the file and what
// could not be done.
[[noreturn]] void RaiseNotRegular(ErrorPlace place, std::string_view name, std::string action);

// Files::Exists from what Files::Look found under the name: true for a
// readable regular file, false for nothing or an unreadable file; raises
// for what is not a regular file.
[[nodiscard]] bool ExistsAsLooked(std::string_view name, const FileLook& look);

// The words for a name that FileExists is false for: "NAME: not found",
// "NAME: cannot be read: REASON" or "NAME: not a regular file".
std::string WhyNotThere(std::string_view name, const FileLook& look);

class Files {
 public:
  virtual ~Files() = default;

  // The programs' FileExists: true when the name is a regular file that can
  // be opened for reading, false when nothing is there or it cannot be read;
  // nothing stays open, and nothing is opened that could block. A directory,
  // FIFO, socket or device under the name is never taken for a missing file:
  // it raises run-time error 5 with kNotRegularReason, naming it.
  virtual bool Exists(std::string_view name) = 0;
  // What stands under the name, without raising for any of it. The default
  // knows only what Exists tells (a directory in memory holds only files).
  virtual FileLook Look(std::string_view name) {
    return {Exists(name) ? FileLookKind::Readable : FileLookKind::Missing, {}};
  }

  // recordSize only sets how the error place counts records (errors.h).
  // Something other than a regular file under the name is refused at once,
  // before anything could wait on it, with kNotRegularReason.
  virtual FileHandle Open(std::string_view name, OpenMode mode, uint32_t recordSize = 1,
                          Permissions perms = Permissions::Shared) = 0;
  // Reads up to out.size() bytes at offset; fewer only at the end of the file.
  virtual size_t ReadSome(FileHandle h, uint64_t offset, std::span<uint8_t> out) = 0;
  virtual void Write(FileHandle h, uint64_t offset, std::span<const uint8_t> data) = 0;
  virtual uint64_t Length(FileHandle h) = 0;
  virtual void Truncate(FileHandle h, uint64_t length) = 0;
  virtual void Sync(FileHandle h) = 0;  // the file's data is on the disk
  // Sets the disk writing what was written to `h` so far, and returns at
  // once: a later Sync then finds it written. Only a hint: it never fails,
  // and a directory that cannot do it does nothing.
  virtual void StartWriteBack(FileHandle h) noexcept { (void)h; }
  virtual void Close(FileHandle h) = 0;

  // Replaces an existing `to` in one step.
  virtual void Rename(std::string_view from, std::string_view to) = 0;
  virtual void Remove(std::string_view name) = 0;
  // The directory that holds `name` is on the disk: every file created,
  // renamed or removed in it so far survives a power cut. Until then such a
  // change may be undone by one (a file's own Sync does not make its name
  // durable). A failure is reported with the place of `name`.
  virtual void SyncDirectory(std::string_view name) = 0;
  // Gives `to` (a new file about to replace `from`) the mode of `from`, less
  // every permission for others with Permissions::NoOthers, and its owner
  // and group when this program may set them (it runs as root, or owns
  // `from`). Both must exist. A refusal for want of permission leaves the
  // owner and group as they are; any other failure raises.
  virtual void CarryOwnerAndMode(std::string_view from, std::string_view to, Permissions perms) = 0;
  // Raises the error that truncating `name` in place would give (5 for a
  // file that is read-only, unreadable to us, or a directory) when such a
  // file exists; does nothing when there is none. A replacement asks this
  // before it writes, so that a rename never puts a new file in place of one
  // that the program could not have overwritten. A directory held only in
  // memory has no permissions and need not override it.
  virtual void RequireWritable(std::string_view name) { (void)name; }

  // Where a whole new content of `name` is put: `name` itself, or, when it is
  // a symbolic link, the file the link leads to (its path), so that a
  // replacement is prepared beside that file and renamed over it, and the
  // link stays and leads to the new content.
  virtual std::string WrittenThrough(std::string_view name) { return std::string(name); }

  // Whether the user this program runs as may open an existing `name` for
  // reading, and with `write` for writing too, by its rights alone: nothing
  // is opened, nothing created. Empty when it may; otherwise the system's
  // reason ("Permission denied", "Read-only file system"). A directory in
  // memory has no rights and allows everything.
  virtual std::string AccessRefused(std::string_view name, bool write) {
    (void)name;
    (void)write;
    return {};
  }
  // The same for creating, renaming and removing files in the directory that
  // holds `name` (the game's directory for a plain name).
  virtual std::string CreateRefused(std::string_view name) {
    (void)name;
    return {};
  }
  // The name of the group of the directory that holds `name`, when that
  // directory is open to its group for writing but the file `name` is not
  // (another group, or no group write permission): the board's user, a
  // member of that group, could not write the file. Nothing otherwise, and
  // on a system without such groups.
  virtual std::optional<std::string> GroupCannotWrite(std::string_view name) {
    (void)name;
    return std::nullopt;
  }

  // Closes without raising; for unwinding after a failure.
  virtual void CloseQuietly(FileHandle h) noexcept = 0;

  // The game's run lock: one run at a time on this machine may change the
  // game. A lock of the operating system that leaves nothing in the
  // directory (flock on the directory itself on POSIX; on Windows a named
  // mutex made from the directory's full path); the system drops it when
  // the process ends, however it ends. True when this Files holds it now;
  // false at once when another holds it. UnlockRun lets it go (nothing when
  // not held).
  virtual bool TryLockRun() = 0;
  virtual void UnlockRun() = 0;

  // The error place (errors.h) of an operation on an open handle at a byte
  // offset: its file code, the operation and the record number.
  [[nodiscard]] virtual ErrorPlace PlaceOf(FileHandle h, FileOp op, uint64_t offset) const {
    (void)h;
    (void)op;
    (void)offset;
    return {};
  }

  // The name an open handle was opened with; empty when unknown.
  [[nodiscard]] virtual std::string NameOf(FileHandle h) const {
    (void)h;
    return {};
  }
  // When the file was last written, as local "YYYY-MM-DD HH:MM:SS"; empty
  // when there is no such file or the directory cannot tell.
  virtual std::string LastWrittenText(std::string_view name) {
    (void)name;
    return {};
  }

  // When the file was last written, in seconds since 1970 (UTC); nothing
  // when there is no such file or the directory cannot tell.
  virtual std::optional<int64_t> LastWrittenSeconds(std::string_view name) {
    (void)name;
    return std::nullopt;
  }

  // The lock of the operating system that a run holds on a file (the node
  // lock): exclusive, on a byte range far past the end of the file, so that
  // the file itself stays readable to everyone. TryLock takes it for the
  // open handle `h` (opened for writing) and keeps it until the handle is
  // closed, or the process ends in any way; false when another open file
  // holds it. LockedElsewhere tells, without taking it, whether another open
  // file holds it (`h` may be open for reading only). A directory that has
  // no such locks answers false to both, so a lock is never proved free.
  virtual bool TryLock(FileHandle h) {
    (void)h;
    return false;
  }
  virtual bool LockedElsewhere(FileHandle h) {
    (void)h;
    return false;
  }

  // Folders inside the game directory (the snapshots). MakeFolder makes
  // one (its parent must exist; an existing one raises 5); as root it is
  // given the owner and group of its parent, as a new file is. ListFolder gives
  // the names in a folder (files and folders, without "." and ".."), in no
  // set order; nothing when there is no such folder. RemoveFolder removes
  // an empty one. Rename moves a folder as it moves a file.
  virtual void MakeFolder(std::string_view name);
  virtual std::optional<std::vector<std::string>> ListFolder(std::string_view directory);
  virtual void RemoveFolder(std::string_view name);

  // ReadSome that raises run-time error 100 when the file ends first.
  void ReadExact(FileHandle h, uint64_t offset, std::span<uint8_t> out);
};

// The real game directory (the current directory of the programs, or a
// test's temporary directory), on the machine's own file system: each
// backend (platform/posix/, ...) gives its own. A file it creates where none was, when the
// program runs as root, is given the owner and group of the directory, so
// that a sysop who ran a program as root has not locked the board's own
// user out of the game.
std::unique_ptr<Files> MakeSystemFiles(std::string rootDirectory);

// A file of fixed-size records, record n at byte n * size. Closes itself
// quietly when destroyed while still open (a failure is unwinding).
class RecordFile {
 public:
  RecordFile(Files& files, std::string_view name, uint32_t recordSize,
             OpenMode mode = OpenMode::ReadWrite, Permissions perms = Permissions::Shared);
  ~RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  void Read(uint32_t record, std::span<uint8_t> out);  // exactly one record; 100 past the end
  void Write(uint32_t record, std::span<const uint8_t> data);
  uint64_t Length();
  void Sync();
  void Close();
  [[nodiscard]] FileHandle Handle() const { return handle_; }

 private:
  Files& files_;
  FileHandle handle_;
  uint32_t size_;
};

// A new whole content for a file, put in place of the old one by a single
// rename so that the name always holds either the whole old or the whole new
// file. Write the new content through Handle() (or a RecordFile on TempName()),
// then Commit(): it flushes the new file to disk, gives it the old file's
// owner, group and mode (CarryOwnerAndMode; with Permissions::NoOthers less
// every permission for others), renames it over the target and flushes the
// directory, so that when Commit returns the new file is in place for good,
// even across a power cut. When the owner and mode cannot be carried over,
// the target is left as it was. Destroyed without Commit, the temporary file
// is removed and the target is untouched.
class FileReplacement {
 public:
  // The temporary name defaults to the target's base name + ".$$$".
  FileReplacement(Files& files, std::string_view target, uint32_t recordSize = 1,
                  std::string_view tempName = {}, Permissions perms = Permissions::Shared);
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  [[nodiscard]] FileHandle Handle() const { return handle_; }
  [[nodiscard]] const std::string& TempName() const { return temp_; }
  void Write(uint64_t offset, std::span<const uint8_t> data);
  void Commit();

 private:
  Files& files_;
  std::string target_;
  std::string temp_;
  FileHandle handle_;
  bool committed_ = false;
  Permissions perms_ = Permissions::Shared;
};

// Reading a DOS text file: CR LF or a bare LF ends a line (a CR not followed
// by LF is an ordinary character); a Ctrl-Z (26) ends the text. Reads through
// a small buffer, so a line of any length costs no more memory than the part
// of it that is kept.
class TextReader {
 public:
  TextReader(Files& files, std::string_view name);  // opens for reading
  ~TextReader();
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  bool Eof();   // no more text: end of file, or a Ctrl-Z
  bool Eoln();  // at a line end, or Eof
  int Peek();   // next character, -1 at Eof; a line end reads as 10
  int Get();    // takes it (a CR LF pair is taken as one 10)
  // Reads the rest of the line, keeping at most `keep` characters, and takes
  // the line end. At Eof gives an empty text.
  std::string ReadLine(size_t keep);
  void SkipLine();  // takes the rest of the line and its line end
  void Close();

 private:
  bool Fill();
  bool Ensure(size_t n);  // at least n unread bytes in the buffer, unless the file ends
  Files& files_;
  FileHandle handle_;
  std::vector<uint8_t> buf_;
  size_t pos_ = 0;
  uint64_t fileOffset_ = 0;
  bool ended_ = false;    // the file has no more bytes
  bool stopped_ = false;  // a Ctrl-Z was met
};

// Writing a DOS text file: every line ends with CR LF. Buffered; Close()
// writes out what is left and raises if that fails.
class TextWriter {
 public:
  // Creates the file, or truncates an existing one.
  static TextWriter Create(Files& files, std::string_view name,
                           Permissions perms = Permissions::Shared);
  // Opens an existing file at its end. When its last 128 bytes hold a
  // Ctrl-Z, the file is cut at the first such Ctrl-Z and writing goes on
  // from there, as DOS's append did, so new lines are not hidden behind it.
  static TextWriter Append(Files& files, std::string_view name);
  // Writes into a handle someone else owns (a FileReplacement); Close()
  // then flushes but leaves the handle open.
  static TextWriter Into(Files& files, FileHandle handle, uint64_t offset = 0);

  TextWriter(TextWriter&& other) noexcept;
  ~TextWriter();

  void Write(std::string_view text);
  void WriteLine(std::string_view text);  // text, then CR LF
  void Close();

 private:
  TextWriter(Files& files, FileHandle handle, uint64_t offset, bool owned);
  void FlushBuffer();
  Files* files_;
  FileHandle handle_;
  uint64_t offset_;
  bool owned_;
  std::string buf_;
};

}  // namespace qz
