// Folders on a Windows file system. Windows cannot exchange two folders'
// names in one step, so Exchange says so and the caller moves the old
// folder aside and the new one in by two renames. Folders carry no owner or
// mode bits here: a new one takes the permissions its parent hands down.
#include <windows.h>

#include "platform/errors.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "platform/windows/error_codes.h"
#include "platform/windows/system_error.h"

namespace qz {

namespace {

using win::Narrow;
using win::RaiseWindowsError;
using win::Widen;

[[noreturn]] void Raise(DWORD err, const std::string& path, FileOp op, std::string action) {
  RaiseWindowsError(err, FilePlace(path, op), path, std::move(action));
}

class WindowsFolders final : public Folders {
 public:
  Kind KindOf(const std::string& path) override {
    CheckForStopSignal();
    const DWORD attrs = GetFileAttributesW(Widen(path).c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES) {
      const DWORD err = GetLastError();
      if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND) return Kind::Missing;
      Raise(err, path, FileOp::Open, "cannot look at");
    }
    if (attrs & FILE_ATTRIBUTE_DIRECTORY) return Kind::Folder;
    return (attrs & FILE_ATTRIBUTE_DEVICE) ? Kind::Other : Kind::File;
  }

  std::string Resolved(const std::string& path) override { return path; }

  std::vector<std::string> Names(const std::string& path) override {
    CheckForStopSignal();
    WIN32_FIND_DATAW data{};
    HANDLE h = FindFirstFileW(Widen(path + "\\*").c_str(), &data);
    if (h == INVALID_HANDLE_VALUE)
      Raise(GetLastError(), path, FileOp::Open, "cannot list the folder");
    std::vector<std::string> names;
    do {
      const std::string name = Narrow(data.cFileName);
      if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileW(h, &data));
    const DWORD err = GetLastError();
    FindClose(h);
    if (err != ERROR_NO_MORE_FILES) Raise(err, path, FileOp::Read, "cannot list the folder");
    return names;
  }

  void Make(const std::string& path, const std::string& like) override {
    (void)like;
    CheckForStopSignal();
    if (!CreateDirectoryW(Widen(path).c_str(), nullptr))
      Raise(GetLastError(), path, FileOp::Create, "cannot make the folder");
  }

  bool Exchange(const std::string& a, const std::string& b) override {
    (void)a;
    (void)b;
    return false;
  }

  void Rename(const std::string& from, const std::string& to) override {
    CheckForStopSignal();
    if (!MoveFileExW(Widen(from).c_str(), Widen(to).c_str(), MOVEFILE_WRITE_THROUGH))
      Raise(GetLastError(), from, FileOp::Rename, "cannot rename to " + to);
  }

  void RemoveTree(const std::string& path) override {
    CheckForStopSignal();
    const std::wstring wide = Widen(path);
    const DWORD attrs = GetFileAttributesW(wide.c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES) {
      const DWORD err = GetLastError();
      if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND) return;
      Raise(err, path, FileOp::Delete, "cannot remove");
    }
    if ((attrs & FILE_ATTRIBUTE_DIRECTORY) && !(attrs & FILE_ATTRIBUTE_REPARSE_POINT)) {
      for (const std::string& name : Names(path)) RemoveTree(path + '\\' += name);
      if (!RemoveDirectoryW(wide.c_str()))
        Raise(GetLastError(), path, FileOp::Delete, "cannot remove the folder");
    } else if (attrs & FILE_ATTRIBUTE_DIRECTORY) {
      if (!RemoveDirectoryW(wide.c_str()))  // a junction: the link only
        Raise(GetLastError(), path, FileOp::Delete, "cannot remove");
    } else if (!DeleteFileW(wide.c_str())) {
      Raise(GetLastError(), path, FileOp::Delete, "cannot remove");
    }
  }

  void Sync(const std::string& path) override {
    // No flush of a folder's names on Windows: the renames are written
    // through, and NTFS journals the making and removing of names.
    CheckForStopSignal();
    if (GetFileAttributesW(Widen(path).c_str()) == INVALID_FILE_ATTRIBUTES)
      Raise(GetLastError(), path, FileOp::Sync, "cannot flush the folder");
  }

  std::unique_ptr<Files> FilesIn(const std::string& path) override { return MakeSystemFiles(path); }
};

}  // namespace

std::unique_ptr<Folders> MakeSystemFolders() { return std::make_unique<WindowsFolders>(); }

}  // namespace qz
