// The national licence lists and several sources gathered into one
// station list, on small files written from the published layouts (no
// real person's data).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "ordwin/licence_lists.h"
#include "ordwin/sources.h"
#include "tests/temp_folder.h"

namespace {

using namespace std::chrono_literals;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// "EN|USI|...": a record of 19 or more "|" fields, the given ones set.
std::string Record(const std::string& kind, const std::vector<std::pair<int, std::string>>& set, int fields) {
  std::vector<std::string> f(static_cast<std::size_t>(fields));
  f[0] = kind;
  for (const auto& [n, value] : set) f[static_cast<std::size_t>(n - 1)] = value;
  std::string line;
  for (std::size_t i = 0; i < f.size(); ++i) line += (i ? "|" : "") + f[i];
  return line + "\r\n";
}

const auto kToday = std::chrono::system_clock::from_time_t(1798761600);  // 2027-01-01

class FccUlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The moved licensee: an old cancelled licence (USI 1) and a new one (2).
    // An expired one (3), one past its expiry date (4), a club (5), a name
    // with a suffix and a long town (6).
    testing_support::WriteFile(folder_ / "HD.dat",
                               Record("HD", {{2, "1"}, {5, "W1MOV"}, {6, "C"}, {9, "05/01/2030"}}, 51) +
                                   Record("HD", {{2, "2"}, {5, "W1MOV"}, {6, "A"}, {9, "05/01/2034"}}, 51) +
                                   Record("HD", {{2, "3"}, {5, "K2EXP"}, {6, "E"}, {9, "01/01/2020"}}, 51) +
                                   Record("HD", {{2, "4"}, {5, "N3OLD"}, {6, "A"}, {9, "12/31/2026"}}, 51) +
                                   Record("HD", {{2, "5"}, {5, "W4CLB"}, {6, "A"}, {9, ""}}, 51) +
                                   Record("HD", {{2, "6"}, {5, "KD6SFX"}, {6, "A"}, {9, "03/03/2031"}}, 51));
    const auto en = [](const std::string& usi, const std::string& call, const std::string& entity,
                       const std::string& first, const std::string& mi, const std::string& last,
                       const std::string& suffix, const std::string& street, const std::string& city,
                       const std::string& state, const std::string& zip) {
      return Record("EN", {{2, usi}, {5, call}, {8, entity}, {9, first}, {10, mi}, {11, last}, {12, suffix},
                           {16, street}, {17, city}, {18, state}, {19, zip}},
                    30);
    };
    testing_support::WriteFile(
        folder_ / "EN.dat",
        en("1", "W1MOV", "", "Ann", "B", "Mover", "", "1 Old Road", "Oldtown", "VT", "05001") +
            en("2", "W1MOV", "", "Ann", "B", "Mover", "", "2 New Street", "Newtown", "NH", "03301") +
            en("3", "K2EXP", "", "Ed", "", "Expired", "", "3 Gone Lane", "Albany", "NY", "12201") +
            en("4", "N3OLD", "", "Ola", "", "Old", "", "4 Past Way", "Dover", "DE", "19901") +
            en("5", "W4CLB", "Example Amateur Radio Club", "", "", "", "", "5 Club Drive", "Richmond", "VA", "23220") +
            en("6", "KD6SFX", "", "John", "Q", "Example", "Jr", "6 Long Avenue", "Sacramento Heights", "CA",
               "92688"));
    testing_support::WriteFile(folder_ / "AM.dat", Record("AM", {{2, "2"}, {5, "W1MOV"}, {6, "E"}}, 18) +
                                                       Record("AM", {{2, "6"}, {5, "KD6SFX"}, {6, "T"}}, 18));
  }
  testing_support::TempFolder folder_;
};

// Only an active licence: the moved licensee at the new address, the
// expired ones not at all; a club by its name; a ZIP that does not fit the
// 4-character postcode kept in field 10 and written after the town as US
// addresses end; a town with its state (and ZIP) when they fit 20
// characters, alone otherwise.
TEST_F(FccUlsTest, ActiveLicencesOnlyEachValueWholeOrNotAtAll) {
  std::ostringstream out;
  const auto counts = ordwin::ImportFccUls(folder_.path(), kToday, out);
  ASSERT_TRUE(counts) << counts.error().message();
  EXPECT_EQ(Lines(out.str()), (std::vector<std::string>{
                                  "Ann B Mover;;2 New Street;;;Newtown, NH 03301;;;;03301;W1MOV;E;",
                                  "Example Amateur Radio Club;;5 Club Drive;;;Richmond, VA 23220;;;;23220;W4CLB;;",
                                  "John Q Example Jr;;6 Long Avenue;;;Sacramento Heights;;;;92688;KD6SFX;T;",
                              }));
  EXPECT_EQ(counts->stations, 3);
  EXPECT_EQ(counts->not_active, 3);
  EXPECT_EQ(counts->postcodes_in_field_10, 3);
  EXPECT_EQ(counts->towns_without_state, 1);
  EXPECT_EQ(counts->towns_without_postcode, 1);
  EXPECT_EQ(counts->rows_not_matching, 0);
}

// Canada's list: a person's row and a club's (answered by the club's name
// and address), in UTF-8 or in windows-1252 alike; the postal code kept in
// field 10 and after the town, as Canadian addresses end.
TEST(Ised, PersonsAndClubsInEitherEncoding) {
  const std::string header =
      "callsign;first_name;surname;address_line;city;prov_cd;postal_code;qual_a;qual_b;qual_c;qual_d;qual_e;"
      "club_name;club_name_2;club_address;club_city;club_prov_cd;club_postal_code\r\n";
  for (const std::string& e : {std::string("\xC3\xA9"), std::string("\xE9")}) {  // "é"
    testing_support::TempFolder folder;
    testing_support::WriteFile(folder / "amateur_delim.txt",
                               header + "VA3XMP;Ren" + e + ";Exemple;1 Rue Principale;Qu" + e +
                                   "bec;QC;G1A0A1;A;B;;;;;;;;;\r\n" +
                                   "VE3CLB;;;;;;;A;;;;;Club Radio Amateur;Exemple;2 Club Road;Ottawa;ON;K1A 0B1\r\n");
    std::ostringstream out;
    const auto counts = ordwin::ImportIsed(folder / "amateur_delim.txt", out);
    ASSERT_TRUE(counts) << counts.error().message();
    EXPECT_EQ(Lines(out.str()), (std::vector<std::string>{
                                    "Ren\xC3\xA9 Exemple;;1 Rue Principale;;;Qu\xC3\xA9" "bec, QC G1A 0A1;;;;G1A0A1;VA3XMP;;",
                                    "Club Radio Amateur Exemple;;2 Club Road;;;Ottawa, ON K1A 0B1;;;;K1A 0B1;VE3CLB;;",
                                }));
  }
}

// Several sources in one station list, in their order (a call in two is
// answered from the first line that has it); a sources file's mistakes
// named with their line.
TEST(Sources, GatheredInOrderAndNamedWhereWrong) {
  testing_support::TempFolder folder;
  testing_support::WriteFile(folder / "club.csv", "First,Surname,Call\r\nJens,Hansen,OZ7XYZ\r\nKarl,Berg,OZ2KB\r\n");
  testing_support::WriteFile(folder / "own.txt", "Jens Hansen;;Storegade 1;;5000;Odense C;;;;;OZ7XYZ;;\n");
  testing_support::WriteFile(folder / "sources", "# ours first\nlist own.txt\ncsv club.csv name=First+Surname,call=Call\n");
  const auto sources = ordwin::ReadSources(folder / "sources");
  ASSERT_TRUE(sources) << sources.error().message();
  const auto taken = ordwin::GatherSources(*sources, folder / "all.txt", kToday);
  ASSERT_TRUE(taken) << taken.error().message();
  EXPECT_EQ(Lines(testing_support::ReadFile(folder / "all.txt")),
            (std::vector<std::string>{"Jens Hansen;;Storegade 1;;5000;Odense C;;;;;OZ7XYZ;;",
                                      "Jens Hansen;;;;;;;;;;OZ7XYZ;;", "Karl Berg;;;;;;;;;;OZ2KB;;"}));
  ASSERT_EQ(taken->size(), 2u);
  EXPECT_EQ((*taken)[1].stations, 2);
  EXPECT_EQ(Lines(ordwin::SourcesRecordText(*taken)).size(), 2u);
  EXPECT_EQ(ordwin::SourcesRecordText(*taken).substr(0, 5), "list\t");

  struct Case {
    std::string text, said;
  } cases[] = {
      {"list\n", "line 1: \"list\" names no PATH"},
      {"\nftp x\n", "line 2: \"ftp\" is no kind of source"},
      {"csv a.csv\n", "line 1: csv PATH MAP [SEPARATOR]: no MAP"},
      {"csv a.csv call=Call ; extra\n", "line 1: \"extra\" follows"},
      {"# nothing\n", "names no source"},
  };
  for (const auto& c : cases) {
    testing_support::WriteFile(folder / "bad", c.text);
    const auto read = ordwin::ReadSources(folder / "bad");
    ASSERT_FALSE(read) << c.text;
    EXPECT_NE(read.error().message().find(c.said), std::string::npos) << read.error().message();
  }
}

}  // namespace
