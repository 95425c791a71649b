#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <thread>

#include "ordwin/compile_station_list.h"
#include "ordwin/line_reader.h"
#include "ordwin/station_list.h"
#include "tests/station_fixture.h"
#include "tests/temp_folder.h"

namespace {

using testing_support::ReadFile;
const auto Record = testing_support::RecordBytes;
using testing_support::RecordByTheScan;
using testing_support::TempFolder;
using testing_support::WriteFile;

class CompileTest : public ::testing::Test {
 protected:
  std::string Compile(const std::string& source_bytes) {
    WriteFile(source, source_bytes);
    const auto compiled = ordwin::CompileStationList(source, output);
    EXPECT_TRUE(compiled) << compiled.error().message();
    if (compiled) summary = *compiled;
    return ReadFile(output);
  }
  TempFolder folder;
  std::string source = folder / "stations.txt";
  std::string output = folder / "qth.dat";
  ordwin::CompileSummary summary;
};

TEST_F(CompileTest, LineNBecomesRecordN) {
  struct Case {
    std::string source, file;
  } cases[] = {
      {"", ""},
      {"a\r\n", Record({"a"})},
      {"a\n\nc", Record({"a"}) + Record({}) + Record({"c"})},   // blank line keeps its place; last line without LF
      {"a\r\nb\r\n", Record({"a"}) + Record({"b"})},           // a final line end adds no record
      {"\n", Record({})},
  };
  for (const auto& c : cases) EXPECT_EQ(Compile(c.source), c.file) << c.source;
}

TEST_F(CompileTest, Utf8SourceIsConvertedToWindows1252) {
  // With a byte order mark, accented letters, and a character windows-1252 lacks.
  EXPECT_EQ(Compile("\xEF\xBB\xBF\xC3\x86" "ble \xE2\x82\xAC;\xE2\x9C\x93\r\n"), Record({"\xC6" "ble \x80", "?"}));
  EXPECT_EQ(summary.cp1252_lines, 0);
  EXPECT_EQ(summary.characters_replaced, 1);
}

// One stray byte changes nothing but its own line: UTF-8 lines are read as
// UTF-8, a line that is not as windows-1252, and that line is named.
TEST_F(CompileTest, EachLineIsReadInItsOwnEncoding) {
  EXPECT_EQ(Compile("\xC3\x86;x\n\xC6" "ble;\xF8\n\xC3\x98;y\n"),
            Record({"\xC6", "x"}) + Record({"\xC6" "ble", "\xF8"}) + Record({"\xD8", "y"}));
  EXPECT_EQ(summary.records, 3);
  EXPECT_TRUE(summary.mixed());
  EXPECT_EQ(summary.cp1252_line_numbers, std::vector<std::uint64_t>{2});
  // windows-1252 throughout: read as it stands, nothing to warn of.
  EXPECT_EQ(Compile("\xC6" "ble;\xF8\nplain\n\xD8ster\n"),
            Record({"\xC6" "ble", "\xF8"}) + Record({"plain"}) + Record({"\xD8ster"}));
  EXPECT_FALSE(summary.mixed());
  EXPECT_EQ(summary.cp1252_lines, 2);
}

TEST_F(CompileTest, TheListItselfAsTheOutputIsRefusedBeforeAnythingIsWritten) {
  WriteFile(source, "a\n");
  ASSERT_EQ(::symlink(source.c_str(), (folder / "other-name.txt").c_str()), 0);
  for (const std::string& same : {source, folder / "other-name.txt", folder / "./stations.txt"}) {
    const auto compiled = ordwin::CompileStationList(source, same);
    ASSERT_FALSE(compiled) << same;
    EXPECT_EQ(compiled.error().message(), same + ": is the station list " + source + " itself; write the station "
                                                 "file to another file");
    EXPECT_EQ(ReadFile(source), "a\n");
  }
}

TEST_F(CompileTest, LinesAcrossTheReadersBlockBoundaryAreWhole) {
  // A line whose first byte, CR, LF or middle falls on either side of the
  // reader's block boundary comes out whole, and so do its neighbours.
  const std::string line = "OZ7XYZ name;;street;;5000;Odense;;;;;OZ7XYZ;x;yes";
  const std::string expected = Record({"OZ7XYZ name", "", "street", "", "5000", "Odense", "", "", "", "", "OZ7XYZ", "x", "yes"});
  for (const std::size_t before : {line.size() + 1, line.size(), line.size() - 1, std::size_t{30}, std::size_t{1},
                                   std::size_t{0}}) {
    // The first line ends so that the second line starts `before` bytes
    // ahead of the boundary (its CR LF straddles it for some of them).
    const std::size_t first = ordwin::LineReader::BlockBytes - before - 1;
    const std::string source = std::string(first, 'f') + "\n" + line + "\r\n" + line + "\n";
    EXPECT_EQ(Compile(source), Record({std::string(first, 'f')}) + expected + expected) << before;
  }
}

// Lines of many blocks keep only what the record uses, and give the same
// record and dropped-field count as the whole line would.
TEST_F(CompileTest, VeryLongLinesGiveTheRecordOfTheWholeLine) {
  const std::size_t big = 3 * ordwin::LineReader::CompactAboveBytes;
  struct Case {
    std::string name, line;
  } cases[] = {
      {"long first field", std::string(big, 'n') + ";b;c"},
      {"long middle field", "a;" + std::string(big, 'm') + ";c;;;;;;;;;k;l;m"},
      {"many fields", "a" + [&] { std::string s; while (s.size() < big) s += ";x"; return s; }()},
      {"long field past the thirteenth", "1;2;3;4;5;6;7;8;9;10;11;12;13;" + std::string(big, 'x') + ";;y"},
      {"semicolons only", std::string(big, ';')},
  };
  for (const auto& c : cases) {
    std::size_t dropped = 0;
    const std::string expected = RecordByTheScan(c.line, &dropped);
    EXPECT_EQ(Compile("first\n" + c.line + "\nlast"), Record({"first"}) + expected + Record({"last"})) << c.name;
    EXPECT_EQ(summary.fields_dropped, static_cast<std::int64_t>(dropped)) << c.name;
  }
}

TEST_F(CompileTest, VeryLongLinesKeepTheEncodingDecision) {
  const std::size_t big = 3 * ordwin::LineReader::CompactAboveBytes;
  std::string ae;  // "Æ" in UTF-8, many times
  while (ae.size() < big) ae += "\xC3\x86";
  // UTF-8 throughout: converted, cut at 35 characters.
  EXPECT_EQ(Compile(ae + ";b\n"), Record({std::string(35, '\xC6'), "b"}));
  EXPECT_EQ(summary.cp1252_lines, 0);
  // A windows-1252 byte deep in the part of a long line that is not kept,
  // after a UTF-8 line: that line is windows-1252, the first stays UTF-8.
  EXPECT_EQ(Compile("\xC3\x86;x\n" + std::string(big, 'a') + "\xF8;b\n"),
            Record({"\xC6", "x"}) + Record({std::string(35, 'a'), "b"}));
  EXPECT_EQ(summary.cp1252_line_numbers, std::vector<std::uint64_t>{2});
}

TEST_F(CompileTest, LineEndsOfEveryKind) {
  const std::string two = Record({"a", "b"}) + Record({"c", "d"});
  for (const std::string source : {"a;b\nc;d\n", "a;b\r\nc;d\r\n", "a;b\rc;d\r", "a;b\rc;d"}) {
    EXPECT_EQ(Compile(source), two) << source;
  }
}

TEST_F(CompileTest, Utf16IsRefusedNamingTheList) {
  for (const std::string bom : {"\xFF\xFE", "\xFE\xFF"}) {
    WriteFile(output, "old");
    WriteFile(source, bom + std::string("a\0;\0b\0", 6));
    const auto compiled = ordwin::CompileStationList(source, output);
    ASSERT_FALSE(compiled) << "UTF-16 accepted";
    EXPECT_NE(compiled.error().message().find(source + ": is UTF-16 text"), std::string::npos)
        << compiled.error().message();
    EXPECT_EQ(ReadFile(output), "old");
  }
}

TEST_F(CompileTest, ReplacesTheOldFileWhole) {
  WriteFile(output, std::string(246 * 5, 'o'));
  EXPECT_EQ(Compile("a\n"), Record({"a"})) << "no stale records behind the new ones";
}

// A file's checks run on a reading of their own, a pipe's in the one
// reading: the problems named and counted are the same either way, and the
// same as a check alone names.
TEST_F(CompileTest, AFileAndAPipeNameTheSameProblems) {
  std::string list;
  for (int n = 1; n <= 3000; ++n) {
    const std::string call = n % 7 == 0 ? "OZ7XYZ" : n % 11 == 0 ? "oz" + std::to_string(n) : "OZ" + std::to_string(n);
    list += (n % 13 == 0 ? std::string(40, 'n') : "Name") + ";;Vej|1;;5000;Odense C;;;;;" + call + ";;\n";
  }
  const auto named = [](const ordwin::CompileSummary& s) {
    std::vector<std::string> out{std::to_string(s.problems_total)};
    for (const auto count : s.problem_counts) out.push_back(std::to_string(count));
    for (const auto& problem : s.problems) out.push_back(std::to_string(problem.line) + " " + problem.message);
    return out;
  };
  const std::string records = Compile(list);
  const auto from_file = named(summary);
  EXPECT_GT(summary.problems_total, 1000);
  const auto checked = ordwin::CheckStationList(source);
  ASSERT_TRUE(checked);
  EXPECT_EQ(named(*checked), from_file);

  const std::string fifo = folder / "stations.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::thread writer([&] { WriteFile(fifo, list); });
  const auto piped = ordwin::CompileStationList(fifo, folder / "piped.dat");
  writer.join();
  ASSERT_TRUE(piped) << piped.error().message();
  EXPECT_EQ(named(*piped), from_file);
  EXPECT_EQ(ReadFile(folder / "piped.dat"), records);
}

// Every failure leaves the old station file exactly as it was and no
// temporary file behind.
class CompileFailureTest : public CompileTest {
 protected:
  void ExpectOldFileKept(const std::function<bool()>& attempt) {
    const std::string old = std::string(246, 'o') + "partial";
    WriteFile(output, old);
    EXPECT_FALSE(attempt());
    EXPECT_EQ(ReadFile(output), old);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) left.push_back(entry.path().filename());
    std::sort(left.begin(), left.end());
    left.erase(std::remove(left.begin(), left.end(), "list-folder"), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"qth.dat", "stations.txt"}));
  }
};

TEST_F(CompileFailureTest, SourceThatCannotBeRead) {
  WriteFile(source, "a\n");
  std::filesystem::create_directory(folder / "list-folder");
  for (const std::string unreadable : {"list-folder", "no-such-list.txt"}) {
    ExpectOldFileKept([&] { return ordwin::CompileStationList(folder / unreadable, output).ok(); });
  }
}

TEST_F(CompileFailureTest, OutputIsAFolder) {
  WriteFile(source, "a\n");
  EXPECT_FALSE(ordwin::CompileStationList(source, folder.path()));
}

}  // namespace
