// The positions stations send, read as Dire Wolf's decode_aprs reads them:
// a table of frames in every form the air carries, each checked against
// the values decode_aprs gave for it and, where decode_aprs is installed,
// against decode_aprs itself, to 0.0001 degrees. A frame that holds no
// position, or a broken one, gives none.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <regex>
#include <string>

#include "aprs/locator.h"
#include "aprs/position.h"
#include "aprs/tnc2.h"
#include "tests/temp_folder.h"

namespace {

struct Frame {
  const char* kind;
  std::string line;  // TNC2
  double latitude, longitude;  // what decode_aprs says
};

// The values are decode_aprs's (Dire Wolf 1.6), degrees and minutes as it
// prints them.
double Dm(int degrees, double minutes) { return degrees < 0 ? degrees - minutes / 60 : degrees + minutes / 60; }

const Frame kFrames[] = {
    {"uncompressed, no messaging", "OZ1ABC>APRS:!5520.00N/01020.00E-Odense", Dm(55, 20), Dm(10, 20)},
    {"uncompressed, messaging", "W1ABC>APZ123:=4903.50N/07201.75W-Test", Dm(49, 3.5), -Dm(72, 1.75)},
    {"with a timestamp", "N0CALL>APRS:@092345z4903.50N/07201.75W>", Dm(49, 3.5), -Dm(72, 1.75)},
    {"with a timestamp, no messaging", "N0CALL>APRS:/234517h4903.50N/07201.75W>", Dm(49, 3.5), -Dm(72, 1.75)},
    {"south and east", "VK2ABC>APRS:!3350.11S/15112.22E#", -Dm(33, 50.11), Dm(151, 12.22)},
    {"compressed", "N0CALL>APRS:!/5L!!<*e7>7P[", Dm(49, 30), -Dm(72, 45.0002)},
    {"compressed, messaging", "N0CALL>APRS:=/5L!!<*e7> sT", Dm(49, 30), -Dm(72, 45.0002)},
    {"Mic-E", "OZ1ABC-7>UU2P00,WIDE1-1:`&0Nl!/>", Dm(55, 20), Dm(10, 20.5)},
    {"Mic-E, west", "OZ1ABC-7>UU2P0W:`&0Nl!/>", Dm(55, 20.07), -Dm(10, 20.5)},
    {"Mic-E, a longitude past 100", "OZ1ABC-7>UU2P0P:`l0Nl!/>", Dm(55, 20), -Dm(80, 20.5)},
    {"Mic-E, old form", "W6ABC-9>S4QWTR:'w[`l\"]j/]", Dm(34, 17.42), -Dm(1, 3.68)},
    {"Mic-E, through digipeaters", "VK2XYZ-9>S32U6T,WIDE1-1,WIDE2-1:`(_fn\"Oj/]\"4-}=", Dm(33, 25.64), -Dm(12, 7.74)},
};

std::optional<aprs::Position> Decode(const std::string& line) {
  const auto packet = aprs::ParseTnc2(line);
  if (!packet) return std::nullopt;
  return aprs::PositionOf(*packet);
}

TEST(Position, EveryFormReadAsTheReferenceReadsIt) {
  for (const auto& frame : kFrames) {
    const auto position = Decode(frame.line);
    ASSERT_TRUE(position) << frame.kind << ": " << frame.line;
    EXPECT_NEAR(position->latitude, frame.latitude, 0.0001) << frame.kind;
    EXPECT_NEAR(position->longitude, frame.longitude, 0.0001) << frame.kind;
    EXPECT_EQ(position->ambiguity, 0) << frame.kind;
  }
}

// What decode_aprs says of a frame: its latitude and longitude.
std::optional<aprs::Position> DecodeAprs(const testing_support::TempFolder& folder, const std::string& line) {
  const std::string in = folder / "frame.txt";
  std::ofstream(in) << line << "\n";
  const std::string command = "decode_aprs < '" + in + "' 2>&1";
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    ::pclose(pipe);
  }
  std::smatch m;
  static const std::regex kPosition(R"(([NS]) (\d+) (\d+\.\d+), ([EW]) (\d+) (\d+\.\d+))");
  if (!std::regex_search(out, m, kPosition)) return std::nullopt;
  return aprs::Position{(std::stoi(m[2]) + std::stod(m[3]) / 60) * (m[1] == "S" ? -1 : 1),
                        (std::stoi(m[5]) + std::stod(m[6]) / 60) * (m[4] == "W" ? -1 : 1), 0};
}

// decode_aprs itself, where Dire Wolf is installed (CI installs it).
TEST(Position, AgreesWithDecodeAprs) {
  if (std::system("command -v decode_aprs >/dev/null 2>&1") != 0) GTEST_SKIP() << "decode_aprs is not installed";
  testing_support::TempFolder folder;
  for (const auto& frame : kFrames) {
    const auto reference = DecodeAprs(folder, frame.line);
    ASSERT_TRUE(reference) << frame.kind << ": decode_aprs read no position";
    const auto position = Decode(frame.line);
    ASSERT_TRUE(position) << frame.kind;
    EXPECT_NEAR(position->latitude, reference->latitude, 0.0001) << frame.kind;
    EXPECT_NEAR(position->longitude, reference->longitude, 0.0001) << frame.kind;
  }
  // Digits left out: decode_aprs reads them as zeros, the box's corner
  // nearest the equator and the prime meridian; the position here is the
  // box's middle, half a box further out.
  const struct {
    std::string line;
    double half_box;  // degrees
  } ambiguous[] = {
      {"N0CALL>APRS:!4903.5 N/07201.7 W-", 0.05 / 60},    {"N0CALL>APRS:!490 .  N/0720 .  W-", 5.0 / 60},
      {"N0CALL>APRS:!49  .  S/151  .  E-", 0.5},          {"N0CALL>APRS:!5520.  N/01020.  E-", 0.5 / 60},
      {"OZ1ABC-7>UU2LZZ:`&0Nl!/>", 5.0 / 60},
  };
  for (const auto& frame : ambiguous) {
    const auto reference = DecodeAprs(folder, frame.line);
    ASSERT_TRUE(reference) << frame.line << ": decode_aprs read no position";
    const auto position = Decode(frame.line);
    ASSERT_TRUE(position) << frame.line;
    const auto out = [&](double corner) { return corner + (corner < 0 ? -frame.half_box : frame.half_box); };
    EXPECT_NEAR(position->latitude, out(reference->latitude), 0.0001) << frame.line;
    if (frame.line.find('`') == std::string::npos) {  // Mic-E: decode_aprs gives its longitude in full
      EXPECT_NEAR(position->longitude, out(reference->longitude), 0.0001) << frame.line;
    }
  }
}

TEST(Position, ThroughAThirdPartyHeaderTheInnerSendersPosition) {
  const auto position = Decode("OZ9QTH>APRS:}OZ2DEF>APRS,TCPIP,OZ9QTH*:!5520.00N/01020.00E-");
  ASSERT_TRUE(position);
  EXPECT_NEAR(position->latitude, Dm(55, 20), 1e-9);
}

TEST(Position, NoPositionOrABrokenOneGivesNone) {
  for (const char* line : {
           "N0CALL>APRS:>status text",                                 // a status
           "N0CALL>APRS::OZ9QTH   :oz7xyz{1",                          // a message
           "N0CALL>APRS:;OBJECT   *092345z4903.50N/07201.75W>",       // an object: another place
           "N0CALL>APRS:)ITEM!4903.50N/07201.75W>",                    // an item
           "N0CALL>APRS:!4903.50N/072",                                // cut short
           "N0CALL>APRS:!9903.50N/07201.75W-",                         // past the pole
           "N0CALL>APRS:!4963.50N/07201.75W-",                         // 63 minutes
           "N0CALL>APRS:!4903.50X/07201.75W-",                         // no hemisphere
           "N0CALL>APRS:!49 3.50N/07201.75W-",                         // a digit after a blank
           "N0CALL>APRS:@092345z",                                     // a timestamp alone
           "N0CALL>APRS:!/5L!",                                        // compressed, cut short
           "OZ1ABC-7>APRS:`&0Nl!/>",                                   // Mic-E with no latitude in the destination
           "OZ1ABC-7>UU2A00:`&0Nl!/>",                                 // Mic-E, a message bit where N/S goes
           "OZ1ABC-7>UU2P00:`",                                        // Mic-E, cut short
           "OZ1ABC-7>KKZZZZ:`f``",                                     // Mic-E, the degrees left out too
           "OZ9QTH>APRS:}garbage",                                     // a third party that is none
       }) {
    EXPECT_FALSE(Decode(line)) << line;
  }
}

// Digits left out are the sender's own precision: the position is the
// middle of the box they leave, and its ambiguity says how much.
TEST(Position, AmbiguityIsKeptAndThePositionIsItsBoxsMiddle) {
  const auto tenth = Decode("N0CALL>APRS:!4903.5 N/07201.7 W-");
  ASSERT_TRUE(tenth);
  EXPECT_EQ(tenth->ambiguity, 1);
  EXPECT_NEAR(tenth->latitude, Dm(49, 3.55), 1e-9);
  const auto degree = Decode("N0CALL>APRS:!49  .  N/072  .  W-");
  ASSERT_TRUE(degree);
  EXPECT_EQ(degree->ambiguity, 4);
  EXPECT_NEAR(degree->latitude, 49.5, 1e-9);
  EXPECT_NEAR(degree->longitude, -72.5, 1e-9);
  const auto mic_e = Decode("OZ1ABC-7>UU2LZZ:`&0Nl!/>");  // Mic-E: the minutes' last digit and hundredths left out
  ASSERT_TRUE(mic_e);
  EXPECT_EQ(mic_e->ambiguity, 3);
}

// "DDMM.hh" (or "DDDMM.hh") of |degrees|, cut (not rounded) to hundredths
// of a minute, its last `blanks` digits spaces.
std::string Digits(double degrees, int degree_digits, int blanks) {
  const long hundredths = static_cast<long>(std::floor(std::fabs(degrees) * 6000));
  char text[16];
  std::snprintf(text, sizeof text, "%0*ld%02ld.%02ld", degree_digits, hundredths / 6000, hundredths % 6000 / 100,
                hundredths % 100);
  for (int i = 0, at = static_cast<int>(std::strlen(text)) - 1; i < blanks; --at) {
    if (text[at] != '.') {
      text[at] = ' ';
      ++i;
    }
  }
  return text;
}

// However many digits a sender leaves out, and whether or not it leaves
// them out of the longitude too (the latitude's say how vague both are),
// the station stays in its Maidenhead square; with a tenth of a minute
// given, in its subsquare.
TEST(Position, DigitsLeftOutNeverMoveTheSendersSquare) {
  const double latitudes[] = {49.001, 49.999, 55.71, -33.02, -33.98, 0.3, -0.3, 89.9};
  const double longitudes[] = {-71.999, -72.001, -70.0004, -0.4, 0.4, 10.99, 11.01, 151.5, 179.99, -179.99};
  for (const double lat : latitudes) {
    for (const double lon : longitudes) {
      const aprs::Position sent{lat, lon, 0};
      for (int blanks = 1; blanks <= 4; ++blanks) {
        for (const bool longitude_blanked : {true, false}) {
          const std::string info = "!" + Digits(lat, 2, blanks) + (lat < 0 ? "S" : "N") + "/" +
                                   Digits(lon, 3, longitude_blanked ? blanks : 0) + (lon < 0 ? "W" : "E") + "-";
          const auto heard = Decode("N0CALL>APRS:" + info);
          ASSERT_TRUE(heard) << info;
          EXPECT_EQ(heard->ambiguity, blanks) << info;
          EXPECT_EQ(aprs::LocatorOf(*heard, 4), aprs::LocatorOf(sent, 4)) << info;
          if (blanks <= 1) EXPECT_EQ(aprs::LocatorOf(*heard), aprs::LocatorOf(sent)) << info;
        }
      }
    }
  }
  // Mic-E gives the longitude in full always: N 49 (degrees only), W 071
  // 59.99 is in FN49, not half a degree west in FN39.
  const auto mic_e = Decode("N0CALL>49ZZLZ:`cW\x7f" "l!/>");
  ASSERT_TRUE(mic_e);
  EXPECT_EQ(mic_e->ambiguity, 4);
  EXPECT_EQ(aprs::LocatorOf(*mic_e), "FN49");
  EXPECT_NEAR(mic_e->longitude, -71.5, 1e-9);
}

TEST(Locator, ThePlaceAsOperatorsSayIt) {
  const aprs::Position odense{55.40, 10.38, 0};
  EXPECT_EQ(aprs::LocatorOf(odense), "JO55EJ");
  EXPECT_EQ(aprs::LocatorOf(odense, 4), "JO55");
  EXPECT_EQ(aprs::LocatorOf({-33.87, 151.21, 0}), "QF56OD");  // Sydney
  EXPECT_EQ(aprs::LocatorOf({40.75, -73.99, 0}), "FN30AS");   // New York
  // Never more precise than the sender: tens of minutes give a square.
  EXPECT_EQ(aprs::LocatorOf({55.40, 10.38, 3}), "JO55");
  const auto middle = aprs::PositionOfLocator("jo55ej");
  ASSERT_TRUE(middle);
  EXPECT_EQ(aprs::LocatorOf(*middle), "JO55EJ");
  EXPECT_FALSE(aprs::PositionOfLocator("JO5"));
  EXPECT_FALSE(aprs::PositionOfLocator("ZZ55aa"));
  EXPECT_FALSE(aprs::PositionOfLocator("JO55zz"));
}

TEST(Locator, DistanceAndCompassPoint) {
  const aprs::Position odense{55.3959, 10.3883, 0}, aalborg{57.0488, 9.9217, 0}, copenhagen{55.6761, 12.5683, 0};
  EXPECT_NEAR(aprs::DistanceKm(odense, aalborg), 186.0, 0.1);
  EXPECT_NEAR(aprs::DistanceKm(odense, copenhagen), 140.7, 0.1);
  EXPECT_EQ(aprs::CompassPoint(aprs::BearingDegrees(odense, aalborg)), "N");
  EXPECT_EQ(aprs::CompassPoint(aprs::BearingDegrees(odense, copenhagen)), "E");
  EXPECT_EQ(aprs::CompassPoint(aprs::BearingDegrees(aalborg, odense)), "S");
  const struct {
    double bearing;
    const char* point;
  } points[] = {{0, "N"}, {22.4, "N"}, {22.6, "NE"}, {90, "E"}, {180, "S"}, {225, "SW"}, {337.6, "N"}, {359.9, "N"}};
  for (const auto& p : points) EXPECT_EQ(aprs::CompassPoint(p.bearing), p.point) << p.bearing;
  EXPECT_DOUBLE_EQ(aprs::DistanceKm(odense, odense), 0);
}

}  // namespace
