// What a national list holds that is not a licensee's record as its layout
// has it: rows shifted by a "|" or cut by a line break inside a field, a
// line longer than any record, files written while they are read; and the
// postal code after the town as each country writes it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ordwin/licence_lists.h"
#include "ordwin/licence_record.h"
#include "ordwin/list_import.h"
#include "ordwin/sources.h"
#include "tests/temp_folder.h"

namespace {

using testing_support::TempFolder;
using testing_support::WriteFile;

const auto kToday = std::chrono::system_clock::from_time_t(1798761600);  // 2027-01-01

TEST(PostalCodes, WrittenAsTheCountryWritesThem) {
  const struct {
    std::string code;
    ordwin::PostalCode kind;
    std::string written;
  } cases[] = {
      {"06111", ordwin::PostalCode::UsZip, "06111"},     {"061111494", ordwin::PostalCode::UsZip, "06111"},
      {"06111-1494", ordwin::PostalCode::UsZip, "06111"}, {"0611", ordwin::PostalCode::UsZip, "0611"},
      {"APO AE 09", ordwin::PostalCode::UsZip, "APO AE 09"},
      {"G1A1A1", ordwin::PostalCode::CanadianCode, "G1A 1A1"}, {"g1a 1a1", ordwin::PostalCode::CanadianCode, "G1A 1A1"},
      {"12345", ordwin::PostalCode::CanadianCode, "12345"},
  };
  for (const auto& c : cases) EXPECT_EQ(ordwin::PostalCodeAsWritten(c.code, c.kind), c.written) << c.code;
}

// The town ends with the ZIP when all fits its 20 characters, else with
// the state alone, else it is the city alone.
TEST(PostalCodes, AfterTheTownWhenItFits) {
  const struct {
    std::string city, state, zip, town;
  } cases[] = {
      {"Newington", "CT", "061111494", "Newington, CT 06111"},
      {"Springfield", "IL", "62701", "Springfield, IL"},  // 21 with the ZIP
      {"Sacramento Heights", "CA", "92688", "Sacramento Heights"},
      {"Denver", "CO", "", "Denver, CO"},
  };
  for (const auto& c : cases) {
    ordwin::LicenceListCounts counts;
    ordwin::LicenceRecord record(&counts);
    record.PutPostcode(c.zip, ordwin::PostalCode::UsZip);
    record.PutTown(c.city, c.state);
    std::ostringstream out;
    record.Write(out);
    EXPECT_EQ(out.str(), ";;;;;" + c.town + ";;;;" + c.zip + ";;;\n") << c.city;
  }
}

// "EN|...": the record kind and n fields, the given ones set.
std::string Row(const std::string& kind, int n, const std::vector<std::pair<int, std::string>>& set) {
  std::vector<std::string> f(static_cast<std::size_t>(n));
  f[0] = kind;
  for (const auto& [at, value] : set) f[static_cast<std::size_t>(at - 1)] = value;
  std::string line;
  for (std::size_t i = 0; i < f.size(); ++i) line += (i ? "|" : "") + f[i];
  return line + "\r\n";
}

std::string Hd(const std::string& usi, const std::string& call) {
  return Row("HD", 51, {{2, usi}, {5, call}, {6, "A"}, {9, "05/01/2034"}});
}
std::string En(const std::string& usi, const std::string& call, const std::string& street) {
  return Row("EN", 30, {{2, usi}, {5, call}, {9, "Ann"}, {11, "Smith"}, {16, street}, {17, "Hartford"}, {18, "CT"},
                        {19, "06101"}});
}

// A "|" inside a field shifts what follows it, a line break cuts the row
// in two: neither is taken as a licensee, each is counted and named with
// its file and line, and the rows around them are taken as they are.
TEST(LicenceLayout, RowsThatDoNotMatchTheirLayoutAreNamed) {
  TempFolder folder;
  WriteFile(folder / "HD.dat", Hd("1", "W1AAA") + Hd("2", "W1BBB") + Hd("3", "W1CCC") + Hd("4", "W1DDD"));
  WriteFile(folder / "AM.dat", Row("AM", 18, {{2, "1"}, {5, "W1AAA"}, {6, "E"}}));
  std::string broken = En("3", "W1CCC", "3 Main\r\nStreet");
  WriteFile(folder / "EN.dat", En("1", "W1AAA", "1 Main Street") + En("2", "W1BBB", "2 Main | Street") + broken +
                                   En("4", "W1DDD", "4 Main Street"));
  std::ostringstream out;
  const auto counts = ordwin::ImportFccUls(folder.path(), kToday, out);
  ASSERT_TRUE(counts) << counts.error().message();
  EXPECT_EQ(out.str(), "Ann Smith;;1 Main Street;;;Hartford, CT 06101;;;;06101;W1AAA;E;\n"
                       "Ann Smith;;4 Main Street;;;Hartford, CT 06101;;;;06101;W1DDD;;\n");
  EXPECT_EQ(counts->rows_not_matching, 3);
  EXPECT_EQ(counts->rows_named, (std::vector<std::string>{
                                    "EN.dat line 2 has 31 fields where its records have 30 (a \"|\" inside a field?)",
                                    "EN.dat line 3 has 16 fields where its records have 30 (a line break inside a field?)",
                                    "EN.dat line 4 is no EN record (the rest of a line broken inside a field?)"}));
  // What ordwin says of the source names them, whether verbose or not.
  ordwin::SourceTaken taken{{1, "fcc-uls", "", folder.path(), "", ','}, counts->stations, "", *counts};
  const auto said = ordwin::SourcesSaid("sources", {taken}, false);
  ASSERT_EQ(said.size(), 2u);
  EXPECT_NE(said[1].find("3 rows do not match the layout of its file, left out: EN.dat line 2 has 31"), std::string::npos)
      << said[1];
}

TEST(LicenceLayout, IsedRowsShiftedOrBrokenAreNamed) {
  TempFolder folder;
  const std::string header =
      "callsign;first_name;surname;address_line;city;prov_cd;postal_code;qual_a;qual_b;qual_c;qual_d;qual_e;"
      "club_name;club_name_2;club_address;club_city;club_prov_cd;club_postal_code\r\n";
  WriteFile(folder / "amateur_delim.txt",
            header + "VA3AAA;Ann;One;1 Rue;Ottawa;ON;K1A0B1;A;;;;;;;;;;\r\n" +
                "VA3BBB;Bob;Two;2 Rue; Sud;Ottawa;ON;K1A0B1;A;;;;;;;;;;\r\n" +  // a ";" inside the address
                "VA3CCC;Cy;Three;3 Rue\r\nPrincipale;Ottawa;ON;K1A0B1;A;;;;;;;;;;\r\n" +  // a line break
                "VA3DDD;Di;Four;4 Rue;Ottawa;ON;K1A0B1;A;;;;;;;;;;\r\n" +
                header);  // two lists joined: the call sign's column tells
  std::ostringstream out;
  const auto counts = ordwin::ImportIsed(folder / "amateur_delim.txt", out);
  ASSERT_TRUE(counts) << counts.error().message();
  EXPECT_EQ(counts->stations, 2) << "VA3AAA and VA3DDD";
  EXPECT_EQ(counts->rows_named,
            (std::vector<std::string>{
                "amateur_delim.txt row 3 has 19 fields where its records have 18 (a \"|\" inside a field?)",
                "amateur_delim.txt row 4 has 4 fields where its records have 18 (a line break inside a field?)",
                "amateur_delim.txt row 5 has 15 fields where its records have 18 (a line break inside a field?)",
                "amateur_delim.txt row 7 has \"callsign\" where a call sign stands"}));
}

// A line longer than any record is refused with its line, whatever the
// kind of source, and memory does not hold it.
TEST(LicenceLayout, ALineLongerThanAnyRecordIsRefused) {
  TempFolder folder;
  const std::string huge(ordwin::MaxRowBytes + 10, 'x');
  WriteFile(folder / "HD.dat", Hd("1", "W1AAA") + "HD|2|" + huge + "\r\n");
  WriteFile(folder / "AM.dat", "");
  WriteFile(folder / "EN.dat", En("1", "W1AAA", "1 Main Street"));
  std::ostringstream out;
  const auto fcc = ordwin::ImportFccUls(folder.path(), kToday, out);
  ASSERT_FALSE(fcc);
  EXPECT_NE(fcc.error().message().find("HD.dat: line 2 is longer than 64 KiB"), std::string::npos)
      << fcc.error().message();
  WriteFile(folder / "amateur_delim.txt",
            "callsign;first_name;surname;address_line;city;prov_cd;postal_code;club_name;club_name_2;club_address;"
            "club_city;club_prov_cd;club_postal_code\r\nVA3AAA;" + huge + "\r\n");
  const auto ised = ordwin::ImportIsed(folder / "amateur_delim.txt", out);
  ASSERT_FALSE(ised);
  EXPECT_NE(ised.error().message().find("line 2: a row longer than 64 KiB"), std::string::npos)
      << ised.error().message();
  WriteFile(folder / "list.txt", "Ann;;;;;;;;;;OZ1AAA;;\n" + huge + "\n");
  const auto list = ordwin::TakeSource({1, "list", "", folder / "list.txt", "", ','}, folder / "list.txt", kToday, out);
  ASSERT_FALSE(list);
  EXPECT_NE(list.error().message().find("list.txt: line 2 is longer than 64 KiB"), std::string::npos)
      << list.error().message();
}

// A folder of the FCC's files written while it is read (a new week's HD.dat
// copied in while EN.dat is still being read) is refused: the callbook
// would mix two weeks.
TEST(LicenceLayout, AFolderChangedWhileItIsReadIsRefused) {
  TempFolder folder;
  WriteFile(folder / "HD.dat", Hd("1", "W1AAA"));
  WriteFile(folder / "AM.dat", "");
  ASSERT_EQ(::mkfifo((folder / "EN.dat").c_str(), 0600), 0);
  std::thread copier([&] {
    std::ofstream en(folder / "EN.dat", std::ios::binary);
    en << En("1", "W1AAA", "1 Main Street");
    en.flush();
    WriteFile(folder / "HD.dat", Hd("1", "W1AAA") + Hd("2", "W1BBB"));
  });
  std::ostringstream out;
  const auto taken = ordwin::TakeSource({1, "fcc-uls", "", folder.path(), "", ','}, folder.path(), kToday, out);
  copier.join();
  ASSERT_FALSE(taken);
  EXPECT_NE(taken.error().message().find(": changed while it was read (a new list copied in meanwhile?)"), std::string::npos)
      << taken.error().message();
}

// An FCC file that yields no licensee (an empty HD.dat) is no week's list.
TEST(LicenceLayout, AListWithoutAStationIsRefused) {
  TempFolder folder;
  WriteFile(folder / "HD.dat", "");
  WriteFile(folder / "AM.dat", "");
  WriteFile(folder / "EN.dat", En("1", "W1AAA", "1 Main Street"));
  std::ostringstream out;
  const auto fcc = ordwin::ImportFccUls(folder.path(), kToday, out);
  ASSERT_FALSE(fcc);
  EXPECT_NE(fcc.error().message().find("no active licence"), std::string::npos) << fcc.error().message();
}

}  // namespace
