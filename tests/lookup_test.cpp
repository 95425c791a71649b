#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "station_folder/text_file.h"
#include "base/cp1252.h"
#include "base/trim.h"
#include "station_folder/privacy_list.h"
#include "velmo/lookup.h"
#include "station_folder/text_file.h"
#include "qthfile/station_file.h"
#include "tests/temp_folder.h"

namespace {

using namespace velmo;
using qthfile::StationField;
using qthfile::StationRecord;
using testing_support::TempFolder;

// The call comes first here because it is what the tests vary most. Extra2 is filled in each
// record although no expected reply contains it, so a reply that let it through would fail the
// comparison.
StationRecord Station(std::string call, std::string field1, std::string field3 = "Storegade 1",
                      std::string field5 = "5000", std::string field6 = "Odense C") {
  StationRecord r;
  r.set_field(StationField::Name, field1);
  r.set_field(StationField::Address, field3);
  r.set_field(StationField::Postcode, field5);
  r.set_field(StationField::Town, field6);
  r.set_field(StationField::CallSign, call);
  r.set_field(StationField::Extra2, "carried");
  return r;
}

class LookupTest : public ::testing::Test {
 protected:
  // Replaces the whole station file. The tail is appended as it is, so a tail shorter than 246
  // bytes makes an incomplete last record.
  void Write(const std::vector<StationRecord>& records, const std::string& tail = "") {
    std::string bytes;
    for (const auto& r : records) bytes.append(r.bytes().data(), 246);
    testing_support::WriteFile(input.stations_path, bytes + tail);
  }
  // Overwrites only the key and the reply style, so other settings a test made on the input stay
  // in force. An error is recorded as a failure and an empty outcome returned, so the test goes on
  // without reading a value that is not there.
  LookupOutcome Ask(const std::string& key, const std::string& reply_style = "") {
    input.key = key;
    input.reply_style = reply_style;
    const auto outcome = FindAnswer(input);
    EXPECT_TRUE(outcome) << outcome.error().message();
    return outcome ? *outcome : LookupOutcome{};
  }

  // Must stay declared before the input, whose paths are built from it: members are initialised in
  // the order of declaration.
  TempFolder folder;
  LookupInput input{"", "OZ1OWN", "OZ1ABC", "", folder / "qth.dat", folder / "qthserv.txt"};
};

// Only a single "u" in either case selects the long form; a space before it or a second letter
// falls back to the short one.
TEST_F(LookupTest, AnswersInTheFormTheReplyStyleAsksFor) {
  Write({Station("OZ7XYZ", "Jens Hansen")});
  struct Case {
    std::string reply_style, reply;
  } cases[] = {
      {"u", "OZ7XYZ - Jens Hansen - Storegade 1 - 5000 Odense C"},
      {"U", "OZ7XYZ - Jens Hansen - Storegade 1 - 5000 Odense C"},
      {"", "OZ7XYZ-Jens-Odense C"},
      {" u", "OZ7XYZ-Jens-Odense C"},
      {"uu", "OZ7XYZ-Jens-Odense C"},
  };
  for (const auto& c : cases) {
    const auto outcome = Ask("oz7xyz", c.reply_style);
    EXPECT_EQ(outcome.reply_text, c.reply) << "reply style \"" << c.reply_style << "\"";
    EXPECT_TRUE(outcome.shown);
  }
}

// The first word ends at the first space of the fixed-width name field. "Jens" is followed by the
// fill and so ends after four letters, while 35 letters leave no space and give an empty word, not
// the whole name.
TEST_F(LookupTest, FirstWordRule) {
  struct Case {
    std::string field1, short_reply;
  } cases[] = {
      {"Jens", "K-Jens-Odense C"},                               // one word: the fill supplies the space
      {" Jens Hansen", "K--Odense C"},                            // begins with a space: empty word
      {std::string(35, 'x'), "K--Odense C"},                      // no space at all
      {std::string(34, 'x') + "y", "K--Odense C"},
      {"", "K--Odense C"},
  };
  for (const auto& c : cases) {
    Write({Station("K", c.field1)});
    EXPECT_EQ(Ask("k").reply_text, c.short_reply) << "name field \"" << c.field1 << "\"";
  }
}

// Postcode and town are joined by a space, the other parts by " - ". With three fields empty, " -
// ", " - " and " " still follow the name.
TEST_F(LookupTest, LongFormKeepsSeparatorsOfEmptyFields) {
  Write({Station("OZ7XYZ", "Jens", "", "", "")});
  EXPECT_EQ(Ask("OZ7XYZ", "u").reply_text, "OZ7XYZ - Jens -  -  ");
}

TEST_F(LookupTest, KeyMatchingRules) {
  // The order matters: N0JH stands before N0JH-9, so a search that took the base call as soon as
  // it met it would answer n0jh-9 wrongly.
  Write({Station("OZ1AAA", "First"), Station("oz2bbb", "Lower"), Station("OZ1AAA", "Second"),
         Station("  OZ3C ", "Padded"), Station("", "Blank"), Station("\xC6Q", "Accent"), Station("N0JH", "Base"),
         Station("N0JH-9", "Car"), Station("OZ4D-15", "Only")});
  struct Case {
    std::string key, reply;
  } cases[] = {
      {"oz1aaa", "OZ1AAA-First-Odense C"},      // lower-case key, duplicate: the first record answers
      {"OZ2BBB", "oz2bbb-Lower-Odense C"},      // a stored key in lower case is found whatever the case
      {"oz2bbb", "oz2bbb-Lower-Odense C"},
      {"N0JH-7", "N0JH-Base-Odense C"},         // an SSID not listed: the base call answers
      {"n0jh-9", "N0JH-9-Car-Odense C"},        // a listed SSID comes first, wherever it stands
      {"N0JH", "N0JH-Base-Odense C"},
      {"OZ4D", "Not in the list."},             // a base call never finds one of its SSIDs
      {"OZ4D-15", "OZ4D-15-Only-Odense C"},
      {"OZ1AAA ", "Not in the list."},          // a trailing space stays part of the key
      {"oz3c", "OZ3C-Padded-Odense C"},         // the stored key is trimmed
      {"", "-Blank-Odense C"},                  // empty key: the first blank key field
      {"\xE6q", "\xC6Q-Accent-Odense C"},       // æ upper-cases to Æ
      {"OZ9ZZZZZ", "Not in the list."},         // longer than the field
  };
  for (const auto& c : cases) EXPECT_EQ(Ask(c.key).reply_text, c.reply) << "key \"" << c.key << "\"";
}

TEST_F(LookupTest, TheShortFormOnlySettingNeverGivesThePostalAddress) {
  Write({Station("OZ7XYZ", "Jens Hansen")});
  input.short_form_only = true;
  EXPECT_EQ(Ask("oz7xyz", "u").reply_text, "OZ7XYZ-Jens-Odense C");
}

TEST_F(LookupTest, NotInTheListIsNotShown) {
  Write({Station("OZ1AAA", "A")});
  const auto outcome = Ask("OZ9ZZZ");
  EXPECT_EQ(outcome.reply_text, "Not in the list.");
  EXPECT_FALSE(outcome.shown);
}

// An empty key matches a blank call field, so it reveals whether leftover spaces were read as a
// record.
TEST_F(LookupTest, OnlyWholeRecordsAreRead) {
  // 245 bytes: no record. 500 bytes: two records and 8 bytes never read.
  testing_support::WriteFile(input.stations_path, std::string(245, ' '));
  EXPECT_EQ(Ask("").reply_text, "Not in the list.");
  Write({Station("A", "One"), Station("B", "Two")}, std::string(8, ' '));
  EXPECT_EQ(Ask("b").reply_text, "B-Two-Odense C");
  EXPECT_EQ(Ask("").reply_text, "Not in the list.");  // the 8 bytes would make a blank key
}

TEST_F(LookupTest, MissingStationFileIsCreatedEmpty) {
  EXPECT_EQ(Ask("OZ7XYZ").reply_text, "Not in the list.");
  EXPECT_EQ(testing_support::ReadFile(input.stations_path), "");
  EXPECT_TRUE(testing_support::Exists(input.stations_path));
}

// Calls FindAnswer directly, since Ask would count the expected error as a failure. The parent
// folder is missing, so the file cannot be created either.
TEST_F(LookupTest, UnopenableStationFileIsAnErrorNotAMiss) {
  input.stations_path = folder / "no-such-folder/qth.dat";
  input.key = "OZ7XYZ";
  EXPECT_FALSE(FindAnswer(input));
}

struct CountCase {
  std::string key, owner, asking_station;
  bool counts;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CountCase; it makes a failing case readable.
void PrintTo(const CountCase& c, std::ostream* os) { *os << c.key << "/" << c.owner << "/" << c.asking_station; }

// LookupTest is a plain fixture, so the parameter interface is added beside it to provide
// GetParam.
class CountCommandTest : public LookupTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(CountCommandTest, CountsOnlyForTheOwner) {
  const auto& c = GetParam();
  testing_support::WriteFile(input.log_path, "one\r\ntwo\r\n");
  input.owner_call_sign = c.owner;
  input.asking_station = c.asking_station;
  const auto outcome = Ask(c.key);
  if (c.counts) {
    EXPECT_EQ(outcome.reply_text, "Antal = 2");
    EXPECT_TRUE(outcome.shown);
    // No station file was written beforehand, and a lookup creates a missing one, so its absence
    // shows that the count was answered before any lookup.
    EXPECT_FALSE(testing_support::Exists(input.stations_path)) << "the count must not touch the station file";
  } else {
    EXPECT_EQ(outcome.reply_text, "Not in the list.");
    EXPECT_TRUE(testing_support::Exists(input.stations_path));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CountCommandTest,
                         ::testing::Values(CountCase{"antal", "OZ1OWN", "OZ1OWN", true},
                                           CountCase{"ANTAL", "OZ1OWN", "OZ1OWN", true},
                                           CountCase{"Antal", "oz1own", "OZ1OWN", true},  // owner upper-cased
                                           CountCase{"antal ", "OZ1OWN", "OZ1OWN", false},
                                           CountCase{"antal", "OZ1OWN", "OZ1ABC", false},  // not the owner
                                           CountCase{"antal", "OZ1OWN", "oz1own", false}));  // the asking station not upper-cased

}  // namespace

namespace {

// The block-wise search finds exactly what reading record after record from
// record 1 finds, on random files with partial trailing records.
TEST(FindStationFastPath, AgreesWithTheRecordByRecordScan) {
  // A fixed seed gives the same files on each run, so a failure can be repeated.
  std::mt19937 random(42);
  TempFolder folder;
  const std::string path = folder / "qth.dat";
  for (const int records : {1, 2, 1023, 1024, 1025, 2500}) {
    std::string bytes;
    std::vector<std::string> keys;
    for (int n = 0; n < records; ++n) {
      StationRecord r;
      // Few distinct keys, so duplicates occur; some padded, some lower case.
      std::string key = "K" + std::to_string(random() % (records / 3 + 2));
      if (random() % 7 == 0) key = " " + key;
      if (random() % 11 == 0) key = "k" + key.substr(1);
      r.set_field(StationField::CallSign, key);
      // The record's index as its name tells duplicates apart, so finding a later one instead of
      // the first fails the comparison.
      r.set_field(StationField::Name, std::to_string(n));
      bytes.append(r.bytes().data(), 246);
      keys.push_back(key);
    }
    // From 0 to 245 bytes, never enough for another record.
    bytes += std::string(random() % 246, 'x');
    testing_support::WriteFile(path, bytes);
    auto file = *qthfile::OpenStationFile(path);
    // The reference: records count from 1, the stored key is trimmed and upper-cased, and the
    // first match wins. The asked key is compared as given.
    const auto slow = [&](const std::string& key) -> std::optional<StationRecord> {
      for (std::int32_t n = 1; n <= *qthfile::StationRecordCount(file); ++n) {
        const StationRecord r = *qthfile::ReadStationRecord(file, n);
        if (base::UpperCp1252(base::Trim(r.field(StationField::CallSign))) == key) return r;
      }
      return std::nullopt;
    };
    // The stored keys are trimmed but not upper-cased here, so one in lower case must be missed by
    // both searches. No stored key is blank, so "" is a miss too.
    std::vector<std::string> asked = {std::string(base::Trim(keys.front())), std::string(base::Trim(keys.back())),
                                      "NOSUCH", ""};
    for (int i = 0; i < 20; ++i) asked.push_back("K" + std::to_string(random() % (records / 3 + 2)));
    for (const auto& key : asked) ASSERT_EQ(*FindStation(file, key), slow(key)) << records << " records, key " << key;
  }
}

}  // namespace

namespace {

using namespace velmo;

// The privacy list, applied when answering: a hidden call is "Not in the
// list.", a town-only call gives its call and town in both forms; a call
// asked with an SSID follows its base call; calls not listed are answered
// as ever, byte for byte.
TEST_F(LookupTest, ThePrivacyListDecidesWhatIsSaidOfAListedCall) {
  Write({Station("OZ7XYZ", "Jens Hansen"), Station("OZ2KB", "Karl Berg"), Station("OZ3CC", "Carl Carlsen")});
  input.privacy_path = folder / "privacy.txt";
  testing_support::WriteFile(input.privacy_path, "# asked by letter\noz7xyz hide\nOZ2KB-7 town\nOZ2KB TOWN # twice\n");
  struct Case {
    std::string key, style, reply;
    bool shown;
  } cases[] = {
      {"oz7xyz", "u", "Not in the list.", false},
      {"OZ7XYZ-9", "", "Not in the list.", false},
      {"oz2kb", "u", "OZ2KB - Odense C", true},
      {"oz2kb", "", "OZ2KB-Odense C", true},
      {"OZ2KB-5", "u", "OZ2KB - Odense C", true},
      {"oz3cc", "u", "OZ3CC - Carl Carlsen - Storegade 1 - 5000 Odense C", true},
  };
  for (const auto& c : cases) {
    const auto outcome = Ask(c.key, c.style);
    EXPECT_EQ(outcome.reply_text, c.reply) << c.key;
    EXPECT_EQ(outcome.shown, c.shown) << c.key;
  }
  // A list that cannot be read answers nothing rather than too much.
  std::filesystem::remove(input.privacy_path);
  std::filesystem::create_directory(input.privacy_path);
  input.key = "oz2kb";
  EXPECT_FALSE(FindAnswer(input)) << "a privacy list that cannot be read is no empty list";
}

}  // namespace
