// The check a daily run makes before its first line: a daily run that
// cannot finish changes nothing, not even by making SHIP.QZ.
#include <gtest/gtest.h>

#include <string>

#include "gamedata/names.h"
#include "maint/driver.h"
#include "testing/maint_fixture.h"

namespace qz::testing_maint {
namespace {

class DailyCheckTest : public MaintFixture {};

std::string Lines(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += "news " + std::to_string(i) + "\r\n";
  return text;
}

TEST_F(DailyCheckTest, ADailyRunThatCannotFinishMakesNoShipFile) {
  // No SHIP.QZ: the run is daily, and the SHIP.QZ it would make would
  // already carry today's day, so that the next run would not be daily.
  WriteConfig();
  WriteMaps();
  WriteDataFiles(0);
  std::remove(tp.PathOf(std::string(kInformFile)).c_str());
  tp.WriteFile(std::string(kFrontierFile), Lines(3));
  const RunEnd end = Run();
  EXPECT_EQ(end.Kind, EndKind::RunTimeError);
  EXPECT_EQ(end.Code, 2);
  EXPECT_EQ(end.Detail, std::string(kInformFile));
  EXPECT_FALSE(tp.Has(std::string(kShipFile)));
  EXPECT_EQ(tp.ReadFile(std::string(kFrontierFile)), Lines(3));
}

TEST_F(DailyCheckTest, APerPlayRunChecksNothingOfTheDays) {
  WriteGame();  // the day done already
  std::remove(tp.PathOf(std::string(kPrisonFile)).c_str());
  tp.random.Push(100);
  const RunEnd end = Run();
  EXPECT_EQ(end.Kind, EndKind::Halt);
  EXPECT_EQ(end.Code, 0);
}

}  // namespace
}  // namespace qz::testing_maint
