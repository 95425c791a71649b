/*
 * Checks which texts ReadSettings accepts as the three lines of a settings file, and what its
 * error says of the others. The first two tests give each case its own TempFolder, write the text
 * there and read it back, so no case finds a file left by the one before. Good texts are judged by
 * the three values read, bad ones by the error's kind, the path it starts with and a part of its
 * message. The last test reads through a symbolic link and expects the path of the file behind it.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "base/cp1252.h"
#include "station_folder/settings.h"
#include "station_folder/text_file.h"
#include "tests/temp_folder.h"

namespace {

using namespace station_folder;
using testing_support::TempFolder;
using testing_support::WriteFile;

TEST(Settings, ReadTheWayOperatorsWriteThem) {
  // Spaces around a value, a UTF-8 byte order mark (Windows Notepad), LF or
  // CR LF: the same settings.
  const std::string files[] = {
      "OZ9QTH\r\nAPRS,WIDE2-2\r\nOZ1OWN\r\n",
      " oz9qth \r\nAPRS,WIDE2-2  \nOZ1OWN \r\nignored\r\n",
      "\xEF\xBB\xBFOZ9QTH\r\n APRS,WIDE2-2\r\n OZ1OWN",
  };
  for (const auto& content : files) {
    TempFolder folder;
    WriteFile(folder / "rcsetup.txt", content);
    const auto read = ReadSettings(folder / "rcsetup.txt");
    ASSERT_TRUE(read) << read.error().message();
    const Settings& s = *read;
    // The second text writes the call sign in lower case; comparing in upper case lets the test
    // pass whichever case ReadSettings hands back.
    EXPECT_EQ(base::UpperCp1252(s.station_call_sign), "OZ9QTH") << content;
    EXPECT_EQ(s.send_address, "APRS,WIDE2-2") << content;
    EXPECT_EQ(s.owner_call_sign, "OZ1OWN") << content;
  }
}

TEST(Settings, AWrongFileOrValueIsAnErrorNamingFileLineAndValue) {
  struct Case {
    std::string content;  // "__missing__": no file
    std::string message;  // part of the error after the path
  } cases[] = {
      {"__missing__", "cannot open"},
      {"", "has 0 lines; it needs three"},
      {"OZ9QTH\r\nAPRS\r\n", "has 2 lines; it needs three"},
      {"OZ 9QTH\r\nAPRS\r\nOZ1OWN\r\n", "line 1 (the station's call sign) \"OZ 9QTH\" is not a valid AX.25 call sign"},
      {"OZ9QTH-16\r\nAPRS\r\nOZ1OWN\r\n", "line 1 (the station's call sign) \"OZ9QTH-16\""},
      // windows-1252, shown once converted to UTF-8
      {"\xD8Z9QTH\r\nAPRS\r\nOZ1OWN\r\n", "line 1 (the station's call sign) \"\xC3\x98Z9QTH\""},
      {"OZ9QTH\r\nAPRS,A,B,C,D,E,F,G,H,I\r\nOZ1OWN\r\n", "line 2 (destination and path): the address \"APRS,A,B,C,D,E,F,G,H,I\" has 9 digipeaters"},
      {"OZ9QTH\r\nAPRS WIDE2-2\r\nOZ1OWN\r\n", "line 2 (destination and path): \"APRS WIDE2-2\" in the address"},
      {"OZ9QTH\r\nAPRS,WIDE2-2,\r\nOZ1OWN\r\n", "line 2 (destination and path): \"\" in the address \"APRS,WIDE2-2,\""},
      {"OZ9QTH\r\nAPRS\r\n\r\n", "line 3 (the owner's call sign) \"\" is not a valid AX.25 call sign"},
  };
  for (const auto& c : cases) {
    TempFolder folder;
    const std::string path = folder / "rcsetup.txt";
    // The marker leaves the folder without the file, which must give NotFound. Empty content still
    // writes a file, one of 0 lines, and that must give Invalid.
    if (c.content != "__missing__") WriteFile(path, c.content);
    const auto read = ReadSettings(path);
    ASSERT_FALSE(read) << "accepted \"" << c.content << "\"";
    const std::string& error = read.error().message();
    EXPECT_EQ(read.error().kind(), c.content == "__missing__" ? base::ErrorKind::NotFound : base::ErrorKind::Invalid)
        << error;
    EXPECT_EQ(error.find(path + ": "), 0u) << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

// The installed station folder's rcommand/rcsetup.txt links to the file
// the operator edits (/etc/velmo/rcsetup.txt): every message names that one.
TEST(Settings, AMessageNamesTheFileALinkLeadsTo) {
  TempFolder folder;
  std::filesystem::create_directories(folder / "etc");
  std::filesystem::create_directories(folder / "rcommand");
  std::filesystem::create_symlink(folder / "etc/rcsetup.txt", folder / "rcommand/rcsetup.txt");
  // The missing file has to come first: both rounds share one folder, and the second writes the
  // file the link leads to. In the first round the link dangles, and the message must still name
  // its target.
  for (const std::string content : {"__missing__", "OZ9QTH\r\nAPRS\r\nnot a call\r\n"}) {
    if (content != "__missing__") WriteFile(folder / "etc/rcsetup.txt", content);
    const auto read = ReadSettings(folder / "rcommand/rcsetup.txt");
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().message().rfind(folder / "etc/rcsetup.txt" + ": ", 0), 0u) << read.error().message();
  }
  EXPECT_EQ(ShownPath(folder / "etc/rcsetup.txt"), folder / "etc/rcsetup.txt") << "no link: the path itself";
}

}  // namespace
