#include "view/publish.h"

#include <algorithm>

#include "platform/process.h"

namespace qz {

namespace {

std::string Join(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

bool Holds(const std::vector<std::string>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Removes a folder QZVIEW wrote, its marker last, so that a removal cut
// short leaves a folder still known as QZVIEW's.
void RemoveSite(Folders& folders, const std::string& path, std::string_view marker) {
  for (const std::string& name : folders.Names(path))
    if (name != marker) folders.RemoveTree(Join(path, name));
  folders.RemoveTree(path);
}

// A folder left at `path` by a run that stopped: removed when it is empty or
// QZVIEW's; otherwise why it is in the way.
std::string ClearLeftover(Folders& folders, const std::string& path, std::string_view marker) {
  const Folders::Kind kind = folders.KindOf(path);
  if (kind == Folders::Kind::Missing) return {};
  if (kind == Folders::Kind::Folder) {
    const auto names = folders.Names(path);
    if (names.empty() || Holds(names, marker)) {
      RemoveSite(folders, path, marker);
      return {};
    }
  }
  return "\"" + path + "\", which QZVIEW did not make, is in the way of the new site: move it";
}

// The folder being built: removed unless it was put in place.
class BuildFolder {
 public:
  BuildFolder(Folders& folders, std::string path, std::string_view marker)
      : folders_(folders), path_(std::move(path)), marker_(marker) {}
  ~BuildFolder() {
    if (!kept_) Quietly([&] { RemoveSite(folders_, path_, marker_); });
  }
  BuildFolder(const BuildFolder&) = delete;
  BuildFolder& operator=(const BuildFolder&) = delete;
  void Keep() { kept_ = true; }

 private:
  Folders& folders_;
  std::string path_;
  std::string_view marker_;
  bool kept_ = false;
};

}  // namespace

std::string ReplaceFolder(Folders& folders, const std::string& dir,
                          const std::vector<SiteFile>& files, std::string_view marker) {
  std::string target = dir;
  bool exists = false;
  switch (folders.KindOf(dir)) {
    case Folders::Kind::Missing: break;
    case Folders::Kind::Folder: {
      target = folders.Resolved(dir);
      exists = true;
      std::vector<std::string> names = folders.Names(target);
      if (!names.empty() && !Holds(names, marker)) {
        std::sort(names.begin(), names.end());
        std::string some;
        for (size_t i = 0; i < names.size() && i < 3; ++i) some += (i ? ", " : "") + names[i];
        if (names.size() > 3) some += ", ...";
        return "the folder \"" + dir + "\" holds files QZVIEW did not write (" + some +
               "); give it a new or empty folder, or one that holds a site it wrote";
      }
      break;
    }
    case Folders::Kind::File:
    case Folders::Kind::Other: return "\"" + dir + "\" is there and is not a folder";
  }
  const std::string parent = ParentOf(target), base = LastNameOf(target);
  if (!exists) target = Join(parent, base);
  const std::string build = Join(parent, base + ".qzview-new");
  const std::string aside = Join(parent, base + ".qzview-old");
  for (const std::string& path : {build, aside})
    if (std::string why = ClearLeftover(folders, path, marker); !why.empty()) return why;

  BuildFolder guard(folders, build, marker);
  folders.Make(build, exists ? target : std::string());
  {
    const std::unique_ptr<Files> out = folders.FilesIn(build);
    for (const SiteFile& f : files) {
      const FileHandle h = out->Open(f.Name, OpenMode::CreateExclusive);
      try {
        out->Write(h, 0,
                   std::span(reinterpret_cast<const uint8_t*>(f.Bytes.data()), f.Bytes.size()));
        out->Sync(h);
      } catch (...) {
        out->CloseQuietly(h);
        throw;
      }
      out->Close(h);
    }
  }
  folders.Sync(build);

  if (!exists) {
    folders.Rename(build, target);
    guard.Keep();
  } else if (folders.Exchange(build, target)) {
    guard.Keep();
    folders.Sync(parent);
    // The old site now lies at the build's name; a failure to remove it
    // leaves it for the next run to clear, the new site being in place.
    Quietly([&] { RemoveSite(folders, build, marker); });
  } else {
    folders.Rename(target, aside);
    try {
      folders.Rename(build, target);
    } catch (...) {
      Quietly([&] { folders.Rename(aside, target); });
      throw;
    }
    guard.Keep();
    folders.Sync(parent);
    Quietly([&] { RemoveSite(folders, aside, marker); });
  }
  folders.Sync(parent);
  return {};
}

void ReplaceFile(Folders& folders, const std::string& path, std::string_view bytes) {
  const std::unique_ptr<Files> files = folders.FilesIn(ParentOf(path));
  FileReplacement r(*files, LastNameOf(path));
  r.Write(0, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  r.Commit();
}

}  // namespace qz
