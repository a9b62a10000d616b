// The file-format pages say what the code does: the sizes of the data files,
// the codes of the error places, the defaults of QZCONFIG.DAT, and the game's
// own files that QZCONFIG looks for.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "config/config_editor.h"
#include "gamedata/config_file.h"
#include "gamedata/game_records.h"
#include "gamedata/player_record.h"
#include "platform/errors.h"
#include "testing/test_platform.h"

namespace qz {
namespace {

const std::string kSource = QZ_SOURCE_DIR;

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

using Row = std::vector<std::string>;

// The rows of the scdoc table whose first header cell is `header` ("[[ *X*"):
// a row starts with "|  ", each further cell with ":  ", and a line indented
// by blanks continues the cell before it.
std::vector<Row> ScdocTable(const std::string& page, const std::string& header) {
  std::istringstream in(page);
  std::vector<Row> rows;
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (!inside) {
      inside = line == "[[ *" + header + "*";
      continue;
    }
    if (line.empty()) break;
    if (line.starts_with("|  ")) {
      rows.push_back({line.substr(3)});
    } else if (line.starts_with(":  ") && !rows.empty()) {
      rows.back().push_back(line.substr(3));
    } else if (line.starts_with(" ") && !rows.empty()) {
      rows.back().back() += " " + line.substr(line.find_first_not_of(' '));
    }
  }
  return rows;
}

TEST(FilesPage, GivesEveryDataFileItsRecordsAndSize) {
  const std::vector<Row> rows = ScdocTable(ReadText(kSource + "/docs/man/krathmor2.5.scd"), "File");
  std::map<std::string, Row> byName;
  for (const Row& r : rows) byName[r.at(0)] = r;
  EXPECT_EQ(rows.size(), kDataFileLayoutCount);
  for (const DataFileLayout& layout : DataFileLayouts()) {
    SCOPED_TRACE(std::string(layout.Name));
    auto it = byName.find(std::string(layout.Name));
    ASSERT_NE(it, byName.end());
    ASSERT_GE(it->second.size(), 3u);
    EXPECT_EQ(it->second[1],
              std::to_string(layout.RecordCount) + " of " + std::to_string(layout.RecordSize));
    EXPECT_EQ(it->second[2], std::to_string(layout.FileSize()));
  }
}

TEST(FilesPage, GivesTheErrorPlacesCodes) {
  const std::vector<Row> rows = ScdocTable(ReadText(kSource + "/docs/man/krathmor2.5.scd"), "Code");
  ASSERT_GT(rows.size(), 20u);
  for (const Row& r : rows) {
    ASSERT_EQ(r.size(), 2u);
    std::string name = r[1];
    if (name == "any other file") name = "SOMEFILE.TXT";
    if (name.starts_with("NAME.")) name = "ZAVERUS" + name.substr(4);
    EXPECT_EQ(std::to_string(FileCodeOf(name)), r[0]) << r[1];
  }
}

TEST(ConfigPage, GivesTheDefaultsQzconfigWrites) {
  TestPlatform tp;
  CreateDefaultConfig(tp.Get());
  std::vector<std::string> lines;
  std::istringstream in(tp.ReadFile("QZCONFIG.DAT"));
  for (std::string l; std::getline(in, l);) {
    ASSERT_TRUE(l.ends_with("\r"));
    lines.push_back(l.substr(0, l.size() - 1));
  }
  ASSERT_EQ(lines.size(), 14u);

  const std::string page = ReadText(kSource + "/docs/man/QZCONFIG.DAT.5.scd");
  const std::vector<Row> rows = ScdocTable(page, "Line");
  ASSERT_EQ(rows.size(), 14u);
  for (size_t i = 0; i < rows.size(); ++i) {
    ASSERT_GE(rows[i].size(), 3u);
    EXPECT_EQ(rows[i][0], std::to_string(i + 1));
    EXPECT_EQ(rows[i][2], lines[i]) << "line " << i + 1;
  }
  // The example file, too.
  std::string example;
  for (const std::string& l : lines) example += l + "\n";
  EXPECT_NE(page.find("```\n" + example + "```\n"), std::string::npos);
}

TEST(Pages, NameTheGamesOwnFilesQzconfigLooksFor) {
  const std::string configPage = ReadText(kSource + "/docs/man/QZCONFIG.1.scd");
  const std::string filesPage = ReadText(kSource + "/docs/man/krathmor2.5.scd");
  std::string joinedConfig = configPage;
  for (char& c : joinedConfig)
    if (c == '\n') c = ' ';
  for (const RequiredFile& f : RequiredFiles("ZAVERUS")) {
    if (f.Name.starts_with("ZAVERUS.")) continue;  // the five map levels
    EXPECT_NE(joinedConfig.find(f.Name), std::string::npos) << f.Name;
    EXPECT_NE(filesPage.find(f.Name), std::string::npos) << f.Name;
  }
}

// The page's and the guide's example of a script that makes a new game
// works as they say: every data file, the sysop in slot 1 with the password.
TEST(ConfigProgramPage, ScriptedNewGameWorksAsShown) {
  const std::string page = ReadText(kSource + "/docs/man/QZCONFIG.1.scd");
  // The example's line in its literal block.
  const size_t at = page.find("\nprintf ");
  ASSERT_NE(at, std::string::npos);
  std::string command = page.substr(at + 1, page.find('\n', at + 1) - at - 1);
  // scdoc's escape: "\\" stands for one backslash.
  for (size_t i = 0; (i = command.find("\\\\", i)) != std::string::npos; ++i) command.erase(i, 1);
  EXPECT_NE(ReadText(kSource + "/docs/sysop-guide.md").find("    " + command + "\n"),
            std::string::npos)
      << "the guide shows the same command: " << command;

  TestPlatform tp;
  const std::string line = "cd '" + tp.Dir() + "' && export PATH='" + std::string(QZ_BUILD_BIN) +
                           ":'\"$PATH\" && " + command;
  ASSERT_EQ(std::system(line.c_str()), 0) << line;
  EXPECT_NE(tp.ReadFile("qzconfig.log").find("Configuration complete."), std::string::npos);
  for (const DataFileLayout& layout : DataFileLayouts()) {
    if (layout.Name == "SHIP.QZ") continue;  // made by the first maintenance run
    EXPECT_EQ(tp.ReadFile(std::string(layout.Name)).size(), layout.FileSize()) << layout.Name;
  }
  const std::string users = tp.ReadFile("USERFILE.QZ");
  ASSERT_GE(users.size(), 2u * 211);
  const std::vector<uint8_t> slot1(users.begin() + 211, users.begin() + 2 * 211);
  const PlayerRecord sysop = DecodePlayerRecord(slot1);
  EXPECT_EQ(sysop.Name.Text(), GameConfig{}.SysopHandle);
  EXPECT_EQ(sysop.Password.Text(), "SECRET");
}

}  // namespace
}  // namespace qz
