// QZVIEW --json on the fixture game, field by field.
#include <nlohmann/json.hpp>

#include "view/json_out.h"
#include "view/tests/view_fixture.h"

namespace qz::testing_view {
namespace {

using json = nlohmann::ordered_json;

// Parses into ordered_json, which keeps members as they were printed; the plain json type would
// sort them by name. Comparing two such objects also compares the order of their members, so the
// expected objects below must list theirs in the printed order.
class JsonTest : public ViewTest {
 public:
  // Runs the program anew at each call, so a test can change the game's files first and then ask
  // for the document. Text that is not valid JSON makes parse throw, which fails the test.
  json Doc(const std::vector<std::string>& args = {"--json"}) { return json::parse(RunOut(args)); }
  // Searches by slot number because the array leaves out unused slots, so a position in it is not
  // a slot. The reference points into d, which the caller must keep alive.
  static const json& Player(const json& d, int slot) {
    for (const json& p : d["players"])
      if (p["slot"] == slot) return p;
    // Static, so that there is something to refer to after the function returns. ADD_FAILURE is
    // used because FAIL cannot stand in a function that returns a value.
    static const json none;
    ADD_FAILURE() << "no player in slot " << slot;
    return none;
  }
};

TEST_F(JsonTest, HeaderAndEverySectionInOrder) {
  const json d = Doc();
  EXPECT_EQ(d["schema"], "qzview");
  EXPECT_EQ(d["schema_version"], 1);
  EXPECT_EQ(d["program"], "QZVIEW");
  EXPECT_EQ(d["program_version"], QZ_VERSION);
  // The fixture's clock stands still at this moment, which is what lets dates and ages be compared
  // exactly.
  EXPECT_EQ(d["generated_at"], "1992-06-10T09:05:00");
  std::vector<std::string> keys;
  // Walks the members as printed, so the comparison fixes the order of the sections as well as
  // their names.
  for (auto it = d.begin(); it != d.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"schema", "schema_version", "program",
                                            "program_version", "generated_at", "summary", "config",
                                            "players", "prison", "notices", "messages", "news",
                                            "world", "maps", "files", "check"}));
}

TEST_F(JsonTest, OneSectionComesWithTheHeaderOnly) {
  // The five header members stay, so a reader can check the schema version whichever section was
  // asked for.
  const json d = Doc({"--json", "prison"});
  std::vector<std::string> keys;
  for (auto it = d.begin(); it != d.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"schema", "schema_version", "program",
                                            "program_version", "generated_at", "prison"}));
  std::string out, err;
  // An unknown section gives kViewStatusBadUse, outside the 0 to 2 of --check, and nothing on
  // standard output, so a script does not get half a document.
  EXPECT_EQ(Run({"--json", "bank"}, out, err), 3);
  EXPECT_EQ(out, "");
  EXPECT_EQ(err, "QZVIEW: there is no section \"bank\"; QZVIEW --help lists what it takes.\n");
}

TEST_F(JsonTest, Summary) {
  // Copies the section out of the temporary document, so it may be used after that document is
  // gone.
  const json s = Doc()["summary"];
  EXPECT_EQ(s["sysop_handle"], "THE WARDEN");
  EXPECT_EQ(s["sysop_real_name"], "ANNA SYSOP");
  EXPECT_EQ(s["complex_name"], "HYDRA HALL");
  EXPECT_EQ(s["multi_node"], true);
  EXPECT_EQ(s["map_base_name"], "KRATH");
  EXPECT_EQ(s["color_top_ten_path"], "C:\\BBS\\TOPC.BUL");
  EXPECT_EQ(s["ascii_top_ten_path"], "NONE");
  // Days count from 0 at 1990-01-01: 730 days lead to 1992-01-01, and 161 more to 1992-06-10.
  EXPECT_EQ(s["today_day"], 891);
  EXPECT_EQ(s["today_date"], "1992-06-10");
  EXPECT_EQ(s["last_maintenance_day_of_month"], 10);
  // Not due because the last maintenance was stamped with day of the month 10, and today is the
  // 10th.
  EXPECT_EQ(s["daily_maintenance_due"], false);
  EXPECT_EQ(s["lock"], json({{"present", false}, {"since", nullptr}}));
  // Slots 1, 2, 3, 5 and 8. The dead player and the prisoner are among these five, not in addition
  // to them.
  EXPECT_EQ(s["players_in_use"], 5);
  EXPECT_EQ(s["players_dead"], 1);
  EXPECT_EQ(s["players_in_prison"], 1);
  // Written as a sum so that each balance can be recognised; together they are 1624455.
  EXPECT_EQ(s["bank_total"],
            500000 + 123456 + 999 + 1000000);  // the free slot's 777 does not count
  // The loans of slot 2 and slot 8.
  EXPECT_EQ(s["loans_total"], 25000 + 1000000);
  EXPECT_EQ(s["nukem"], json({{"x", 12}, {"y", 15}, {"level", 2}}));
  EXPECT_EQ(s["thumpers_standing"], 2);
  EXPECT_EQ(s["cyclones"], json::array({json({{"x", 5}, {"y", 6}, {"level", 1}}),
                                        json({{"x", 7}, {"y", 8}, {"level", 5}})}));
  EXPECT_EQ(s["ship"], json({{"x", 9}, {"y", 10}}));
  EXPECT_EQ(s["oracle_mood"], 3);
  EXPECT_EQ(s["inform_next_slot"], 3);
  EXPECT_EQ(s["news_lines"], 4);
  EXPECT_EQ(s["findings"], json({{"errors", 0}, {"warnings", 0}}));
}

TEST_F(JsonTest, Configuration) {
  const json c = Doc()["config"];
  EXPECT_EQ(c["lines"].size(), 14u);
  EXPECT_EQ(c["lines"][12], "C:\\BBS\\TOPC.BUL");
  EXPECT_EQ(c["video_output"], "D");
  EXPECT_EQ(c["hours_between_calls"], 4);
  EXPECT_EQ(c["minutes_per_player"], 30);
  EXPECT_EQ(c["combat_delay"], 40);
  EXPECT_EQ(c["map_base_name"], "KRATH");
  EXPECT_EQ(c["fossil_driver"], false);
  EXPECT_EQ(c["multi_node"], true);
  EXPECT_EQ(c["reserved_line_11"], "UNKNOWN");
  // With a configuration MAINTQZ can read, the other three members are present but null, so their
  // names do not depend on the outcome.
  EXPECT_EQ(c["maintqz"], json({{"reads_it", true},
                                {"halt", nullptr},
                                {"run_time_error", nullptr},
                                {"message", nullptr}}));
  // The size in bytes of the file the fixture writes, so it changes with the length of its
  // configuration lines.
  EXPECT_EQ(c["file"]["size"], 98);
}

TEST_F(JsonTest, ConfigurationMaintenanceWouldHaltOn) {
  auto lines = ConfigLines();
  lines[1] = "4 hours";
  WriteConfig(lines);
  const json c = Doc()["config"];
  // Null rather than 0, so that an unreadable number cannot be taken for a real setting.
  EXPECT_EQ(c["hours_between_calls"], nullptr);
  EXPECT_EQ(c["maintqz"]["reads_it"], false);
  EXPECT_EQ(c["maintqz"]["halt"], 2);
  EXPECT_EQ(c["maintqz"]["message"], "Error in Time-Between-Calls field in QZCONFIG!");
}

TEST_F(JsonTest, PlayersInUseOnlyWithEveryInterpretedField) {
  const json d = Doc();
  std::vector<int> slots;
  for (const json& p : d["players"]) slots.push_back(p["slot"]);
  EXPECT_EQ(slots, (std::vector<int>{1, 2, 3, 5, 8}));

  const json& v = Player(d, 2);
  EXPECT_EQ(v["name"], "VEGA \u00c7OR");  // code page 437 128 is C with cedilla
  EXPECT_EQ(v["real_name"], "Vega Cor");
  EXPECT_EQ(v["password_set"], true);
  // Only whether a password is set may appear. The test uses contains because operator[] on a
  // const object must not be asked for a name that is not there.
  EXPECT_FALSE(v.contains("password"));
  EXPECT_EQ(v["level"], 6);
  EXPECT_EQ(v["race"], "Xynthian");
  EXPECT_EQ(v["map_level"], 2);
  EXPECT_EQ(v["map_x"], 20);
  EXPECT_EQ(v["map_y"], 25);
  EXPECT_EQ(v["position"], "map");
  EXPECT_EQ(v["escape_skill"], 40);
  EXPECT_EQ(v["hit_points"], 35);
  EXPECT_EQ(v["dead"], false);
  EXPECT_EQ(v["status"], "alive");
  // Two days before today's 891, hence 8 June.
  EXPECT_EQ(v["last_play_day"], 889);
  EXPECT_EQ(v["last_play_date"], "1992-06-08");
  EXPECT_EQ(v["weapon1"], json({{"number", 5},
                                {"name", "Electric Sword"},
                                {"ammo", 2},
                                {"ammo_name", "Power Pack"},
                                {"rounds", 120}}));
  EXPECT_EQ(v["weapon2"], json({{"number", 13},
                                {"name", "Z-Tempest"},
                                {"ammo", 4},
                                {"ammo_name", "Infinex"},
                                {"rounds", 7}}));
  EXPECT_EQ(v["armour"], json({{"number", 4}, {"name", "Shezvarin"}, {"hits", 55}}));
  // All ten places are listed, empty ones as number 0 with the name Nil, so index i is always slot
  // i + 1. ASSERT stops here if the count is wrong, before the indexes below are used.
  ASSERT_EQ(v["items"].size(), 10u);
  EXPECT_EQ(v["items"][0], json({{"slot", 1}, {"number", 30}, {"name", "Nuclear Bomb"}}));
  EXPECT_EQ(v["items"][1], json({{"slot", 2}, {"number", 32}, {"name", "Enviromental Suit"}}));
  EXPECT_EQ(v["items"][2], json({{"slot", 3}, {"number", 0}, {"name", "Nil"}}));
  EXPECT_EQ(v["items"][9], json({{"slot", 10}, {"number", 35}, {"name", "Sniffer"}}));
  EXPECT_EQ(v["bank_balance"], 123456);
  EXPECT_EQ(v["loan_balance"], 25000);
  EXPECT_EQ(v["loan_day"], 890);
  EXPECT_EQ(v["loan_date"], "1992-06-09");
  EXPECT_EQ(v["in_prison"], 0);
  EXPECT_EQ(v["hold_flag"], 0);
  // He is in no cell, so both prison fields are null; the in_prison of 0 above is the value from
  // his own record.
  EXPECT_EQ(v["prison_cell"], nullptr);
  EXPECT_EQ(v["release_day"], nullptr);
  // The slots of the notice ring addressed to him; slot 99 is spelled out in the notices test
  // below.
  EXPECT_EQ(v["notice_slots"], json::array({98, 99}));

  // The fields only the game interprets, by name (Attr and the offset), as bytes.
  const json& fields = v["game_fields"];
  ASSERT_EQ(fields.size(), 24u);
  EXPECT_EQ(fields.begin().key(), "Attr63");
  EXPECT_EQ(fields["Attr63"], "A5");
  // Bytes stand in file order, the low one first: E8 03 is 0x03E8.
  EXPECT_EQ(fields["Attr67"], "E8 03");  // 1000
  EXPECT_EQ(fields["DayMarks[2]"], "00 00");
  // 22 bytes from offset 187 reach up to 208, where Attr209 begins; its two bytes end the 211-byte
  // record.
  EXPECT_EQ(fields["Attr187"], "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 7E");
  EXPECT_EQ(fields["Attr209"], "FE FF");
  size_t bytes = 0;
  // n bytes print as 3n - 1 characters, two digits each with a space between. Adding 1 and
  // dividing by 3 gives n back: 65 characters for Attr187 make 66 / 3 = 22.
  for (const auto& [name, hex] : fields.items()) bytes += (hex.get<std::string>().size() + 1) / 3;
  EXPECT_EQ(bytes, 80u);  // every byte of the record that no program here interprets

  const json& dead = Player(d, 3);
  EXPECT_EQ(dead["status"], "dead");
  EXPECT_EQ(dead["dead"], true);
  // Hit points are signed and are shown as stored, not cut off at 0.
  EXPECT_EQ(dead["hit_points"], -10);
  EXPECT_EQ(dead["last_play_date"], "1992-05-30");

  const json& jail = Player(d, 5);
  EXPECT_EQ(jail["status"], "in_prison");
  EXPECT_EQ(jail["position"], "prison");
  // Cell and release day agree with the entry for cell 2 in the prison test below; 892 is
  // tomorrow.
  EXPECT_EQ(jail["prison_cell"], 2);
  EXPECT_EQ(jail["release_day"], 892);
  EXPECT_EQ(jail["release_date"], "1992-06-11");

  const json& mole = Player(d, 8);
  // Neither on the map nor in prison, the third value besides those of slots 2 and 5.
  EXPECT_EQ(mole["position"], "none");
  EXPECT_EQ(mole["loan_balance"], 1000000);
  EXPECT_EQ(mole["loan_date"], "1992-06-04");
  EXPECT_EQ(Player(d, 1)["password_set"], true);
}

TEST_F(JsonTest, PrisonCells) {
  const json cells = Doc()["prison"];
  ASSERT_EQ(cells.size(), 9u);
  // Cells count from 1, so index 1 is cell 2, letter B. The player_slot of 5 leads from the
  // prisoner's name to his entry among the players.
  EXPECT_EQ(cells[1], json({{"cell", 2},
                            {"letter", "B"},
                            {"prisoner", "JAILBIRD"},
                            {"release_day", 892},
                            {"release_date", "1992-06-11"},
                            {"player_slot", 5}}));
  // An empty cell keeps its stored release day of 0, but gets no date: day 0 would otherwise
  // appear as a real one.
  EXPECT_EQ(cells[8], json({{"cell", 9},
                            {"letter", "I"},
                            {"prisoner", nullptr},
                            {"release_day", 0},
                            {"release_date", nullptr},
                            {"player_slot", nullptr}}));
}

TEST_F(JsonTest, NoticesFromTheOldestRoundTheRing) {
  const json n = Doc()["notices"];
  EXPECT_EQ(n["next_slot"], 3);
  std::vector<int> slots;
  for (const json& e : n["entries"]) slots.push_back(e["slot"]);
  // Slot 3 is the next to be overwritten, so the oldest notice is the first used one from there
  // on. The walk goes up to 100 and round to 1 and 2, and leaves empty slots out.
  EXPECT_EQ(slots, (std::vector<int>{98, 99, 100, 1, 2}));
  EXPECT_EQ(n["entries"][1], json({{"slot", 99},
                                   {"recipient", "VEGA \u00c7OR"},
                                   {"value_text", "28571"},
                                   {"kind", 15},
                                   {"kind_name", "loan interest"},
                                   {"text", "3571 / 2 days to payoff"},
                                   {"stamp", "6/9/92  9:05"}}));
  EXPECT_EQ(n["entries"][2]["kind_name"], "kidnapped or escaped");
  EXPECT_EQ(n["entries"][3]["kind_name"], "loan penalty");
}

TEST_F(JsonTest, MessagesNewsWorldMapsFilesCheck) {
  const json d = Doc();
  ASSERT_EQ(d["messages"].size(), 1u);
  // The empty first line is kept, so the text stays on the line where the message has it.
  EXPECT_EQ(d["messages"][0], json({{"slot", 1},
                                    {"stamp", "6/10/92  9:01"},
                                    {"from", "Hydrites"},
                                    {"from_kind", 1},
                                    {"to", "HX-909"},
                                    {"message_kind", 3},
                                    {"lines", json::array({"", "Gawd!  Humans are UGLY!"})}}));

  EXPECT_EQ(d["news"]["count"], 4);
  // The leading spaces belong to the log line and are not trimmed.
  EXPECT_EQ(d["news"]["lines"][2], "          JAILBIRD Kidnapped and Taken To The Hydrite Prison");

  const json& w = d["world"];
  EXPECT_EQ(w["nukem"], json({{"state", 4}, {"x", 12}, {"y", 15}, {"level", 2}}));
  ASSERT_EQ(w["thumpers"].size(), 2u);
  // The second entry is slot 2, since thumpers are numbered from 1.
  EXPECT_EQ(
      w["thumpers"][1],
      json({{"slot", 2}, {"state", 1}, {"x", 22}, {"y", 28}, {"level", 5}, {"standing", true}}));
  EXPECT_EQ(w["ship"]["cyclone2"], json({{"x", 7}, {"y", 8}, {"level", 5}}));
  EXPECT_EQ(w["ship"]["last_maint_day"], 10);

  const json& maps = d["maps"];
  // The five levels and then PRISON.MAP, which belongs to no level and so has a null one.
  ASSERT_EQ(maps.size(), 6u);
  EXPECT_EQ(maps[2]["file"], "KRATH.MP3");
  EXPECT_EQ(maps[2]["level"], 3);
  EXPECT_EQ(maps[2]["size"], 750);
  EXPECT_EQ(maps[2]["prison_cell"], json({{"x", kPrisonX}, {"y", kPrisonY}}));
  // 30 rows of 25 cells account for the 750 bytes above. X and Y count from 1 and the arrays from
  // 0, so cell X, Y is rows[Y - 1][X - 1].
  ASSERT_EQ(maps[2]["rows"].size(), 30u);
  ASSERT_EQ(maps[2]["rows"][0].size(), 25u);
  EXPECT_EQ(maps[2]["rows"][0][0], 1);                         // the outer ring
  EXPECT_EQ(maps[2]["rows"][1][1], 4);                         // level 3's ground
  EXPECT_EQ(maps[2]["rows"][kPrisonY - 1][kPrisonX - 1], 13);  // rows by Y, X within
  EXPECT_EQ(maps[5]["file"], "PRISON.MAP");
  EXPECT_EQ(maps[5]["level"], nullptr);

  // Records that the file was met at all; without it a list lacking USERFILE.QZ would pass, as the
  // loop would compare nothing.
  bool userFile = false;
  for (const json& f : d["files"]) {
    if (f["name"] != "USERFILE.QZ") continue;
    userFile = true;
    EXPECT_EQ(f, json({{"name", "USERFILE.QZ"},
                       {"present", true},
                       {"readable", true},
                       {"size", 21311},
                       {"expected_size", 21311},
                       {"error", nullptr},
                       {"changed_while_read", false}}));
  }
  EXPECT_TRUE(userFile);
  EXPECT_EQ(d["check"], json({{"status", 0}, {"findings", json::array()}}));
}

TEST_F(JsonTest, FindingsAsFields) {
  // The same fault as in the check test's table, here to see the finding taken apart. The line
  // member joins the other fields into the text --check prints.
  players[2].MapX = 31;
  WritePlayers();
  const json c = Doc({"--json", "check"})["check"];
  EXPECT_EQ(c["status"], 1);
  ASSERT_EQ(c["findings"].size(), 1u);
  EXPECT_EQ(
      c["findings"][0],
      json(
          {{"severity", "warning"},
           {"file", "USERFILE.QZ"},
           {"record", "slot 2"},
           {"field", "MapX"},
           {"problem", "31 lies outside the map (1 to 25)"},
           {"consequence", "MAINTQZ leaves it as it is"},
           {"line",
            "warning: USERFILE.QZ, slot 2, MapX: 31 lies outside the map (1 to 25); MAINTQZ leaves "
            "it as it is."}}));
}

TEST_F(JsonTest, ADamagedFileIsShownAsFarAsItCanBeRead) {
  // The player file ends inside slot 4: slots 1 to 3 are shown, the rest is named.
  tp.WriteFile("USERFILE.QZ", tp.ReadFile("USERFILE.QZ").substr(0, 4 * kPlayerRecordSize + 100));
  // With no bytes there is not even the header record, so the next slot is unknown and given as
  // null; the section itself stays, with an empty list.
  tp.WriteFile("INFORM.QZ", "");
  const json d = Doc();
  std::vector<int> slots;
  for (const json& p : d["players"]) slots.push_back(p["slot"]);
  // The cut leaves 4 * 211 + 100 = 944 bytes, which is records 0 to 3 whole and 100 bytes of the
  // next. Slots 5 and 8 lie beyond the end.
  EXPECT_EQ(slots, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(d["notices"], json({{"next_slot", nullptr}, {"entries", json::array()}}));
  EXPECT_EQ(d["check"]["status"], 2);
}

}  // namespace
}  // namespace qz::testing_view
