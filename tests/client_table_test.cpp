// The client table shipped with velmod, read as velmod reads it, and the
// clients it tells apart in packets as real clients send them.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "aprs/tnc2.h"
#include "velmod/answers/asker_clients.h"
#include "velmod/answers/client_forms.h"
#include "velmod/answers/client_table.h"

namespace {

using aprs::AirText;
using velmod::ClientForms;
using velmod::ClientTable;

std::string ShippedTableText() {
  std::ifstream in(VELMO_CLIENT_TABLE);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

const ClientTable& Shipped() {
  static const ClientTable table = ClientTable::Parse(ShippedTableText(), nullptr);
  return table;
}

std::string FamilyOf(const std::string& tnc2) {
  const auto packet = aprs::ParseTnc2(tnc2);
  if (!packet) return "not a packet";
  velmod::AskerClients clients;
  clients.SetTable(Shipped());
  clients.Heard(*packet);
  const auto form = clients.FormFor(*aprs::CallSign::Parse("OZ1ABC-7"), {});
  return form.client.empty() ? "-" : form.client;
}

TEST(ClientTable, TheShippedTableReadsWholeAndEveryFamilyNamesItsSources) {
  std::vector<std::string> notes;
  const auto table = ClientTable::Parse(ShippedTableText(), &notes);
  EXPECT_EQ(notes, std::vector<std::string>{});
  EXPECT_GE(table.size(), 10u);
  // Each family's block says where its names and what it shows come from.
  std::istringstream lines(ShippedTableText());
  std::string line, family;
  int sources = 0;
  const auto check = [&] {
    if (!family.empty()) {
      EXPECT_GE(sources, 2) << family << ": its names' and its screen's sources";
    }
  };
  while (std::getline(lines, line)) {
    if (line.starts_with("[")) {
      check();
      family = line;
      sources = 0;
    }
    sources += line.starts_with("source = ");
  }
  check();
}

// Frames as the clients send them (their destination, their Mic-E device
// code), on the radio and through APRS-IS, an IGate's third-party form too.
TEST(ClientTable, RecordedFramesOfRealClientsAreToldApart) {
  struct Case {
    const char* frame;
    const char* client;  // "-": none the table knows
  } cases[] = {
      // Messages: the client is in the destination.
      {"OZ1ABC-7>APX218,TCPIP*,qAC,T2DENMARK::OZ9QTH   :oz7xyz{12}", "Xastir"},  // Debian 12's xastir 2.1.8
      {"OZ1ABC-7>APX224,WIDE1-1::OZ9QTH   :oz7xyz{3", "Xastir"},
      {"OZ1ABC-7>APXR02,WIDE1-1::OZ9QTH   :oz7xyz{3", "Xrouter"},  // not Xastir: more specific
      {"OZ1ABC-7>APDR16,TCPIP*,qAC,T2SYDNEY::OZ9QTH   :oz7xyz{AB}", "APRSdroid"},
      {"OZ1ABC-7>APWW11,TCPIP*,qAC,T2FINLAND::OZ9QTH   :oz7xyz{4", "APRSIS32"},
      {"OZ1ABC-7>APJY40,TCPIP*,qAC,T2USANW::OZ9QTH   :oz7xyz{5", "YAAC"},
      {"OZ1ABC-7>APFIAN,TCPIP*,qAC,T2FINLAND::OZ9QTH   :oz7xyz{6", "aprs.fi"},
      {"OZ1ABC-7>APK001,WIDE1-1::OZ9QTH   :oz7xyz{7", "Kenwood TH-D7"},  // its default group code
      {"OZ1ABC-7>APK003,WIDE1-1::OZ9QTH   :oz7xyz{8", "Kenwood TH-D72"},
      {"OZ1ABC-7>APK102,WIDE1-1::OZ9QTH   :oz7xyz{9", "Kenwood TM-D700"},
      {"OZ1ABC-7>APY400,WIDE1-1::OZ9QTH   :oz7xyz{10", "Yaesu FTM-400"},
      {"OZ1ABC-7>APY02D,WIDE1-1::OZ9QTH   :oz7xyz{11", "Yaesu"},
      {"OZ1ABC-7>APYS01,TCPIP*::OZ9QTH   :oz7xyz{12", "Python APRS"},
      {"OZ1ABC-7>APDR16-2,WIDE1-1::OZ9QTH   :oz7xyz{13", "APRSdroid"},  // an SSID on the tocall
      {"OZ1ABC-7>APRS,WIDE1-1::OZ9QTH   :oz7xyz{14", "-"},             // no client said
      {"OZ1ABC-7>APZVLM,TCPIP*::OZ9QTH   :oz7xyz{15", "-"},            // experimental: anyone's
      // Mic-E positions: the destination is the latitude; the code ends the comment.
      {"OZ1ABC-7>T4QXZ8,WIDE1-1:`(_fn\"Oj/]\"4V}=", "Kenwood TM-D710"},
      {"OZ1ABC-7>T4QXZ8,WIDE1-1:`(_fn\"Oj/]Hello", "Kenwood TM-D700"},
      {"OZ1ABC-7>T4QXZ8,WIDE1-1:`(_fn\"Oj/>Hello=", "Kenwood TH-D72"},
      {"OZ1ABC-7>T4QXZ8,WIDE1-1:`(_fn\"Oj/>Hello^", "Kenwood TH-D74"},
      {"OZ1ABC-7>T4QXZ8,WIDE1-1:`(_fn\"Oj/>Hello", "Kenwood TH-D7"},
      {"OZ1ABC-7>T4QXZ8,WIDE1-1:`(_fn\"Oj/`\"4F}146.520MHz_%", "Yaesu FTM-400"},
      {"OZ1ABC-7>T4QXZ8,WIDE1-1:`(_fn\"Oj/`\"4F}_(", "Yaesu"},  // an FT2D
      {"OZ1ABC-7>T4QXZ8,WIDE1-1:`(_fn\"Oj/`\"4F}_ \r", "Yaesu"},  // a VX-8, a line end after it
      {"OZ1ABC-7>T4QXZ8,WIDE1-1:`(_fn\"Oj/`on the road[1", "APRSdroid"},
      {"OZ1ABC-7>T4QXZ8,WIDE1-1:`(_fn\"Oj/on the road", "-"},  // no device code
      {"OZ1ABC-7>APK003,WIDE1-1:`(_fn\"Oj/on the road", "-"},  // Mic-E: the destination is no tocall
      // From APRS-IS to the radio, passed on by an IGate: the inner packet's.
      {"OZ1IGT>APDW17,WIDE1-1:}OZ1ABC-7>APX218,TCPIP,OZ1IGT*::OZ9QTH   :oz7xyz{5", "Xastir"},
      {"OZ1IGT>APDW17,WIDE1-1:}OZ9XX>APX218,TCPIP,OZ1IGT*::OZ9QTH   :oz7xyz{5", "-"},  // another's
  };
  for (const auto& c : cases) EXPECT_EQ(FamilyOf(c.frame), c.client) << c.frame;
}

TEST(ClientTable, WhatEachFamilyIsSentFollowsItsRow) {
  struct Case {
    const char* id;
    AirText text;
    std::size_t chars;
  } cases[] = {
      {"xastir", AirText::Latin1, 67},  {"aprsdroid", AirText::Utf8, 67},      {"aprsis32", AirText::Utf8, 67},
      {"yaac", AirText::Utf8, 67},      {"aprs-fi", AirText::Utf8, 67},        {"kenwood-th-d7", AirText::Ascii, 45},
      {"kenwood-tm-d700", AirText::Ascii, 64}, {"kenwood-tm-d710", AirText::Ascii, 67},
      {"yaesu-ftm-400", AirText::Ascii, 64},
  };
  // A station set to windows-1252 in parts of 50: what a row does not say stays the station's.
  const velmod::StationForm station{AirText::Windows1252, 50};
  for (const auto& c : cases) {
    const auto family = Shipped().Find(c.id);
    ASSERT_TRUE(family) << c.id;
    const auto form = ClientForms().Choose(*aprs::CallSign::Parse("OZ1ABC"), family, Shipped(), station);
    EXPECT_EQ(form.text, c.text) << c.id;
    EXPECT_EQ(form.chars, c.chars) << c.id;
  }
  const auto unknown_screen = ClientForms().Choose(*aprs::CallSign::Parse("OZ1ABC"), Shipped().Find("yaesu"),
                                                   Shipped(), station);
  EXPECT_EQ(unknown_screen.chars, 50u) << "no source for a Yaesu's screen: the station's";
  const auto unknown = ClientForms().Choose(*aprs::CallSign::Parse("OZ1ABC"), std::nullopt, Shipped(), station);
  EXPECT_EQ(unknown, (velmod::ChosenForm{AirText::Windows1252, 50, "", ""}));
  EXPECT_EQ(unknown.Text(), "windows-1252, 50 characters a message, client not known");
}

TEST(ClientTable, WrongLinesAreNamedAndLeftOut) {
  std::vector<std::string> notes;
  const auto table = ClientTable::Parse(
      "# a comment\n"
      "text = ascii\n"             // 2: before any family
      "[Bad Name]\n"               // 3
      "tocall = APBAD?\n"          // 4: its family was refused: not said again
      "[ok]\r\n"                   // 5
      "tocall = apx???\n"          // 6
      "mic-e = legacy \">>\"\n"    // 7
      "mic-e = suffix \"_\"\n"     // 8
      "text = latin9\n"            // 9
      "chars = 68\n"               // 10
      "colour = red\n"             // 11
      "just words\n"               // 12
      "tocall = APOK??\n"          // 13
      "[ok]\n",                    // 14
      &notes);
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table.family(0).id, "ok");
  EXPECT_EQ(table.Identify("APOK12", ":X        :y"), 0u);
  EXPECT_FALSE(table.family(0).text) << "the wrong text is left out";
  ASSERT_EQ(notes.size(), 10u);
  EXPECT_EQ(notes[0], "line 2: \"text = ascii\" stands before any \"[family]\"");
  EXPECT_EQ(notes[1].substr(0, 7), "line 3:");
  EXPECT_EQ(notes[2], "line 6: tocall \"apx???\" is no destination (2 to 6 capitals or digits, \"?\", a last \"*\")");
  EXPECT_EQ(notes[6], "line 10: chars=\"68\" is not a whole number from 20 to 67");
  EXPECT_EQ(notes[9], "line 14: the family ok stands twice: its second part is left out");
}

// The operator's lines come first: an asker's before its family's, each of
// the two settings on its own, then the table's row, then the station's.
TEST(ClientForms, TheOperatorsLinesComeFirstEachSettingOnItsOwn) {
  std::vector<std::string> notes;
  const auto forms = ClientForms::Parse(
      "# WHO TEXT [CHARS]\n"
      "OZ1ABC-7   ascii  24   # the pop-up of an old radio\n"
      "xastir     utf-8       # a Xastir with UTF-8 on\n"
      "kenwood-th-d7 -  30\n"
      "OZ2*       windows-1252\n"
      "OZ3ABC     latin9\n"
      "not/a/call utf-8\n"
      "OZ4ABC     ascii 99\n"
      "lonely\n",
      Shipped(), &notes);
  EXPECT_EQ(forms.size(), 4u);
  EXPECT_EQ(notes.size(), 4u);
  const auto xastir = Shipped().Find("xastir");
  const auto th_d7 = Shipped().Find("kenwood-th-d7");
  const velmod::StationForm station;
  const auto call = [](const char* text) { return *aprs::CallSign::Parse(text); };
  const auto asker = forms.Choose(call("OZ1ABC-7"), xastir, Shipped(), station);
  EXPECT_EQ(asker, (velmod::ChosenForm{AirText::Ascii, 24, "Xastir", "OZ1ABC-7"}));
  EXPECT_EQ(asker.Text(), "ascii, 24 characters a message, for Xastir (rcommand/client-forms.txt: OZ1ABC-7)");
  EXPECT_EQ(forms.Choose(call("OZ1ABC-8"), xastir, Shipped(), station),
            (velmod::ChosenForm{AirText::Utf8, 67, "Xastir", "xastir"}));
  EXPECT_EQ(forms.Choose(call("OZ9ZZ"), th_d7, Shipped(), station),
            (velmod::ChosenForm{AirText::Ascii, 30, "Kenwood TH-D7", "kenwood-th-d7"}))
      << "the table's text, the operator's characters";
  EXPECT_EQ(forms.Choose(call("OZ2ABC"), th_d7, Shipped(), station),
            (velmod::ChosenForm{AirText::Windows1252, 30, "Kenwood TH-D7", "OZ2*"}));
}

TEST(AskerMemory, RemembersTheLatestClientAndMessageOfABoundedNumberOfStations) {
  velmod::AskerMemory memory(2);
  const velmod::AskerMemory::TimePoint t0{};
  memory.HeardClient("OZ1ABC", 1);
  memory.HeardClient("OZ2ABC", 2);
  memory.HeardClient("OZ1ABC", 3);  // heard lately again, with another client
  memory.HeardClient("OZ3ABC", 4);  // OZ2ABC, heard of least lately, goes
  EXPECT_EQ(memory.ClientOf("OZ1ABC"), 3u);
  EXPECT_FALSE(memory.ClientOf("OZ2ABC"));
  EXPECT_EQ(memory.size(), 2u);
  memory.MessageSent("OZ1ABC", "7", t0);
  memory.MessageSent("OZ1ABC", "7", t0 + std::chrono::seconds(5));  // its second copy
  EXPECT_EQ(memory.LatestMessageTo("OZ1ABC"), t0);
  memory.MessageSent("OZ1ABC", "8", t0 + std::chrono::seconds(9));
  EXPECT_EQ(memory.LatestMessageTo("OZ1ABC"), t0 + std::chrono::seconds(9));
  EXPECT_EQ(memory.ClientOf("OZ1ABC"), 3u) << "a message sent keeps what was heard";
}

}  // namespace
