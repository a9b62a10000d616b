/*
 * Pins the halt messages, the run-time error messages and the halts of a configuration reading,
 * case by case from small tables of input and expected result. Each loop adds the input to the
 * failure message, as the assertion's line alone would not tell which case failed.
 */
#include "halts/halts.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace qz {
namespace {

// Besides sampled entries it tries both sides of the table's end: 32 has the last message, 33 is
// the first code without one, and 65535 is the largest a uint16_t holds.
TEST(HaltMessages, FixedTextsAndDataFileNames) {
  struct Case {
    uint16_t code;
    const char* text;
  } cases[] = {
      {0, ""},
      {1, "QZCONFIG.DAT file not found!  Run QZCONFIG."},
      {4, "Error In Combat-Action field in QZCONFIG!"},
      {6, "Invalid System Date"},
      {7, "KRATHMOR.QZ Not Found - Run QZCONFIG!"},
      {11, "FRONTIER.QZ Not Found - Run QZCONFIG!"},
      {17, "BASES.QZ Not Found - Run QZCONFIG!"},
      {18, "USERFILE.QZ Not Found - Run QZCONFIG!"},
      {19, "Error in Map file has occured - Check QZCONFIG!"},
      {24, "PRISON.QZ Not Found - Run QZCONFIG!"},
      {25, "Lost Carrier!  Aborting program."},
      {26, "Aborting due to Multinode play."},
      {28, "The Hydrite Prison not found on Map 3!"},
      {30, "Map File Using Old Map Format - RUN EDITQZII to Convert it"},
      {32, "Topten ASCII Bulletin points to a Bad Path!"},
      {33, ""},
      {99, ""},
      {65535, ""},
  };
  // Compares characters, not pointers, since HaltMessage returns a string_view.
  for (const auto& c : cases) EXPECT_EQ(HaltMessage(c.code), c.text) << c.code;
}

TEST(RunTimeErrorMessages, KnownCodesAndTheRest) {
  struct Case {
    uint16_t code;
    const char* text;
  } cases[] = {
      {2, "File Not Found"},
      {101, "Write Error! Disk possibly full!"},
      {106, "Bad format On read of Data"},
      {150, "Disk is write protected"},
      {152, "Drive Not Ready"},
      {201, "Possible SubScript out of range?"},
      {203, "Heap Overflow "},
      {5, "Unknown Error"},
      {100, "Unknown Error"},
      {0, "Unknown Error"},
  };
  for (const auto& c : cases) EXPECT_EQ(RunTimeErrorMessage(c.code), c.text) << c.code;
}

// Every way the maintenance program's reading of QZCONFIG.DAT can end, and
// the halt it gives; a line the reader does not check is a fault of the code.
TEST(HaltOfConfigReading, MissingFileAndEachNumberLine) {
  struct Case {
    bool missing;
    int badLine;
    uint16_t halt;
  } cases[] = {
      {false, 0, 0}, {true, 0, 1}, {false, 2, 2}, {false, 5, 3}, {false, 7, 4}, {true, 5, 1},
  };
  for (const auto& c : cases) {
    MaintConfigReading r;
    r.Missing = c.missing;
    r.BadNumberLine = c.badLine;
    EXPECT_EQ(HaltOfConfigReading(r), c.halt) << c.missing << " " << c.badLine;
  }
  // Lines around and between the checked 2, 5 and 7. The cast to void drops the [[nodiscard]]
  // result, as only the exception matters.
  for (int line : {1, 3, 6, 8, 14}) {
    MaintConfigReading r;
    r.BadNumberLine = line;
    EXPECT_THROW((void)HaltOfConfigReading(r), std::logic_error) << line;
  }
}

}  // namespace
}  // namespace qz
