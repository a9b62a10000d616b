// The real file layer keeps no descriptor it has no use for: a refused run
// lock gives its descriptor back, a closed file's is gone, and the files a
// program left open go with the file layer.
#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/files.h"

namespace qz {
namespace {

// The descriptors this process has open (Linux's /proc), less the one that
// reads them.
int OpenDescriptors() {
  DIR* d = ::opendir("/proc/self/fd");
  if (d == nullptr) return -1;
  int n = 0;
  while (const dirent* e = ::readdir(d)) {
    if (e->d_name[0] != '.') ++n;
  }
  ::closedir(d);
  return n - 1;
}

TEST(PosixFilesDescriptors, NothingStaysOpenThatTheFileLayerNoLongerHolds) {
  if (OpenDescriptors() < 0) GTEST_SKIP() << "no /proc/self/fd to count descriptors in";
  std::string dir = (std::filesystem::temp_directory_path() / "qz-descriptors-XXXXXX").string();
  ASSERT_NE(::mkdtemp(dir.data()), nullptr);
  const int before = OpenDescriptors();
  {
    const std::unique_ptr<Files> holder = MakeSystemFiles(dir);
    ASSERT_TRUE(holder->TryLockRun());
    const std::unique_ptr<Files> other = MakeSystemFiles(dir);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(other->TryLockRun());
    EXPECT_EQ(OpenDescriptors(), before + 1) << "the holder's lock alone";

    const FileHandle a = other->Open("A.QZ", OpenMode::CreateTruncate);
    const FileHandle b = other->Open("B.QZ", OpenMode::CreateTruncate);
    (void)other->Open("C.QZ", OpenMode::CreateTruncate);
    other->Close(a);
    other->CloseQuietly(b);
    other->CloseQuietly(b);
    EXPECT_EQ(OpenDescriptors(), before + 2) << "the lock and C.QZ";
  }
  EXPECT_EQ(OpenDescriptors(), before) << "C.QZ and the lock went with their file layers";
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace qz
