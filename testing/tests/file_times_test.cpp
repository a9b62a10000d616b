// ModificationTimeNs reads the time a file was set to and sees the file
// change, and reads a directory's time.
#include <chrono>
#include <fstream>

#include <gtest/gtest.h>

#include "testing/file_times.h"
#include "testing/temp_dir.h"

namespace qz {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

TEST(FileTimesTest, ReadsTheTimeSetAndSeesAChange) {
  TemporaryDirectory dir("qz-file-times");
  const fs::path file = dir.Path() / "FAME.QZ";
  std::ofstream(file) << "fame";
  // 1 January 2001 12:00:00 UTC (std::filesystem sets whole seconds on Windows).
  const sys_time<nanoseconds> when{seconds(978350400)};
  fs::last_write_time(file, file_clock::from_sys(when));
  EXPECT_EQ(ModificationTimeNs(file), when.time_since_epoch().count());

  std::ofstream(file, std::ios::app) << " again";
  EXPECT_GT(ModificationTimeNs(file), when.time_since_epoch().count());
  EXPECT_GT(ModificationTimeNs(dir.Path()), 0);
  EXPECT_EQ(ModificationTimeNs(dir.Path() / "missing"), -1);
}

}  // namespace
}  // namespace qz
