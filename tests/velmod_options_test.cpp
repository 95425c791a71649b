/*
 * Checks how velmod's settings are read from environment variables: the defaults, the accepted
 * forms, and the refusals with their messages. With stands in for the process environment, so a
 * test sets exactly the variables it names and the machine's own settings play no part.
 * ParseVelmodOptions gives back either the options or an error, so most tests assert which one
 * they hold before they look inside. Separate tests cover the lookup of misspelt names, which
 * yields notes and not errors, and the parsing of the station's position.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "velmod/settings/setting_names.h"
#include "velmod/settings/velmod_options.h"

namespace {

using velmod_runtime::ParseVelmodOptions;

// Builds a lookup that behaves like getenv: a null pointer for an unset name, the text otherwise.
base::Environment With(std::map<std::string, std::string> values) {
  // The map is captured by value because the argument is gone once With returns. The pointers
  // handed out live only as long as the lookup itself. In these tests that is a temporary ending
  // with the statement, so the parsed options must hold their own copies of the text.
  return [values](const char* name) -> const char* {
    const auto it = values.find(name);
    return it == values.end() ? nullptr : it->second.c_str();
  };
}

TEST(VelmodOptions, DefaultsAndSettings) {
  const auto defaults = ParseVelmodOptions({}, With({}));
  ASSERT_TRUE(defaults) << defaults.error().message();
  EXPECT_EQ(defaults->engine.host, "127.0.0.1");
  EXPECT_EQ(defaults->engine.port, "8000");
  EXPECT_EQ(defaults->limits.max_queued, 50u);
  EXPECT_FALSE(defaults->short_form_only);
  EXPECT_TRUE(defaults->http.enabled);
  EXPECT_EQ(defaults->http.address, "127.0.0.1");
  // "Short" with a capital is accepted, so the answer form is compared without regard to case. The
  // brackets around an IPv6 address serve to split off the port and are not kept in the address.
  const auto set = ParseVelmodOptions({}, With({{"VELMOD_QUEUE", "7"},
                                                {"VELMO_ANSWER_FORM", "Short"},
                                                {"VELMOD_HTTP", "[::1]:9000"},
                                                {"AGWPE_PORT", "8001"}}));
  ASSERT_TRUE(set) << set.error().message();
  EXPECT_EQ(set->limits.max_queued, 7u);
  EXPECT_TRUE(set->short_form_only) << "no question gets the long form";
  EXPECT_EQ(set->http.address, "::1");
  EXPECT_EQ(set->http.port, 9000);
  EXPECT_EQ(set->engine.port, "8001");
  EXPECT_FALSE(ParseVelmodOptions({}, With({{"VELMOD_HTTP", "off"}}))->http.enabled);
  // The channel's budget: 12 a minute, 3 s apart; a fast channel's more, closer.
  EXPECT_EQ(defaults->channel.frames_per_minute, 12);
  EXPECT_EQ(defaults->channel.min_gap, std::chrono::seconds(3));
  // At 120 frames a minute the mean spacing is 60 s / 120 = 500 ms. The default gap of 3 s would
  // allow only 20 a minute, so the gap has to shrink with a larger budget.
  const auto fast = ParseVelmodOptions({}, With({{"VELMOD_RADIO_FRAMES_PER_MINUTE", "120"}}));
  ASSERT_TRUE(fast);
  EXPECT_EQ(fast->channel.min_gap, std::chrono::milliseconds(500));
}

// A case pairs an environment with the start of the message it must give. Some values are
// malformed, some are just outside the range (0, 32768), and some are good alone but wrong
// together, such as the engine off with no other link. The filter case also shows that control
// characters are replaced when a value is quoted.
TEST(VelmodOptions, EachWrongValueIsNamed) {
  const std::pair<std::map<std::string, std::string>, std::string> cases[] = {
      {{{"VELMOD_SENDER_LIMIT", "0"}}, "VELMOD_SENDER_LIMIT=\"0\" is not a whole number from 1 to 1000"},
      {{{"VELMOD_QUEUE", "lots"}}, "VELMOD_QUEUE=\"lots\" is not a whole number from 1 to 1000"},
      {{{"VELMOD_RADIO_FRAMES_PER_MINUTE", "0"}},
       "VELMOD_RADIO_FRAMES_PER_MINUTE=\"0\" is not a whole number from 1 to 120"},
      {{{"VELMO_ANSWER_FORM", "long"}}, "VELMO_ANSWER_FORM=\"long\" is neither short nor as-asked"},
      {{{"AGWPE_PORT", "abc"}}, "AGWPE_PORT=\"abc\" is not a whole number from 1 to 65535"},
      {{{"VELMOD_HTTP", "8073"}}, "VELMOD_HTTP=\"8073\" is neither off nor ADDRESS:PORT"},
      {{{"VELMOD_HTTP", "127.0.0.1:0"}}, "VELMOD_HTTP=\"127.0.0.1:0\" is neither off nor ADDRESS:PORT"},
      {{{"VELMOD_ENGINE", "no"}}, "VELMOD_ENGINE=\"no\" is neither on (the engine beside the TNCs) nor off"},
      {{{"VELMOD_ENGINE", "off"}}, "VELMOD_ENGINE=off and neither VELMOD_KISS nor VELMOD_APRSIS set: velmod would have no link"},
      {{{"VELMOD_APRSIS", "rotate.aprs2.net"}, {"VELMOD_APRSIS_PASSCODE", "1"}},
       "VELMOD_APRSIS=\"rotate.aprs2.net\" is not HOST:PORT"},
      {{{"VELMOD_APRSIS", "rotate.aprs2.net:14580"}}, "VELMOD_APRSIS is set but VELMOD_APRSIS_PASSCODE is not"},
      {{{"VELMOD_APRSIS", "[::1]:14580"}, {"VELMOD_APRSIS_PASSCODE", "32768"}},
       "VELMOD_APRSIS_PASSCODE is not a whole number from -1 to 32767"},
      {{{"VELMOD_APRSIS", "[::1]:14580"}, {"VELMOD_APRSIS_PASSCODE", "1"}, {"VELMOD_APRSIS_FILTER", "r/55/10/50\r\n#"}},
       "VELMOD_APRSIS_FILTER=\"r/55/10/50??#\" is not a filter"},
  };
  for (const auto& [values, message] : cases) {
    const auto options = ParseVelmodOptions({}, With(values));
    // The parse must have failed before error() is read; message tells which case stopped the
    // loop.
    ASSERT_FALSE(options) << message;
    // Position 0 means the error begins with this text; more may follow it.
    EXPECT_EQ(options.error().message().find(message), 0u) << options.error().message();
  }
  // velmod takes no bare arguments: a stray word is refused even when the environment is empty.
  EXPECT_FALSE(ParseVelmodOptions({"extra"}, With({})));
}

TEST(VelmodOptions, AprsIsAloneOrBesideTheEngine) {
  const auto both = ParseVelmodOptions({}, With({{"VELMOD_APRSIS", "[2001:db8::1]:14580"},
                                                 {"VELMOD_APRSIS_PASSCODE", "13023"},
                                                 {"VELMOD_APRSIS_FILTER", "m/50"}}));
  ASSERT_TRUE(both) << both.error().message();
  EXPECT_TRUE(both->EngineRuns());
  EXPECT_TRUE(both->aprs_is.enabled);
  EXPECT_EQ(both->aprs_is.host, "2001:db8::1");
  EXPECT_EQ(both->aprs_is.port, "14580");
  EXPECT_EQ(both->aprs_is.passcode, 13023);
  EXPECT_EQ(both->aprs_is.filter, "m/50");
  // With the engine off its port is not looked at: "not read" would be refused as a port if the
  // engine ran. The passcode -1 is the lowest value accepted, so it must not be taken for a
  // missing one.
  const auto alone = ParseVelmodOptions({}, With({{"VELMOD_ENGINE", "off"},
                                                  {"VELMOD_APRSIS", "rotate.aprs2.net:14580"},
                                                  {"VELMOD_APRSIS_PASSCODE", "-1"},
                                                  {"AGWPE_PORT", "not read"}}));
  ASSERT_TRUE(alone) << alone.error().message();
  EXPECT_FALSE(alone->EngineRuns());
  EXPECT_EQ(alone->aprs_is.passcode, -1);
  EXPECT_FALSE(ParseVelmodOptions({}, With({}))->aprs_is.enabled) << "off unless configured";
  // The passcode is a secret: a wrong one is named, never shown.
  const auto wrong = ParseVelmodOptions({}, With({{"VELMOD_APRSIS", "h:1"}, {"VELMOD_APRSIS_PASSCODE", "s3cr3t"}}));
  // The parse has to fail first, or the search for the passcode in the message would prove
  // nothing.
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().message().find("s3cr3t"), std::string::npos) << wrong.error().message();
}

}  // namespace

namespace {

// VELMOD_KISS: a TNC over TCP or a serial device, its rate and its port;
// VELMOD_KISS2 ... more TNCs, each a radio of its own; each bad value
// refused naming the variable.
TEST(VelmodOptions, KissSettings) {
  // Two ports are in play: 8001 is the TCP port to connect to, while VELMOD_KISS_PORT picks the
  // port on the TNC behind it.
  const auto tcp = ParseVelmodOptions({}, With({{"VELMOD_KISS", "[::1]:8001"}, {"VELMOD_KISS_PORT", "3"}}));
  ASSERT_TRUE(tcp) << tcp.error().message();
  ASSERT_EQ(tcp->kiss.size(), 1u);
  EXPECT_FALSE(tcp->kiss[0].serial);
  EXPECT_EQ(tcp->kiss[0].host, "::1");
  EXPECT_EQ(tcp->kiss[0].port, "8001");
  EXPECT_EQ(tcp->kiss[0].tnc_port, 3);
  // A device path in the same variable makes the link serial; no separate setting says which kind
  // it is.
  const auto serial = ParseVelmodOptions({}, With({{"VELMOD_KISS", "/dev/ttyUSB0"}, {"VELMOD_KISS_BAUD", "57600"}}));
  ASSERT_TRUE(serial) << serial.error().message();
  EXPECT_TRUE(serial->kiss[0].serial);
  EXPECT_EQ(serial->kiss[0].device, "/dev/ttyUSB0");
  EXPECT_EQ(serial->kiss[0].baud, 57600);
  EXPECT_EQ(ParseVelmodOptions({}, With({{"VELMOD_KISS", "/dev/rfcomm0"}}))->kiss[0].baud, 9600) << "the default rate";
  // A TNC set: the engine runs only when VELMOD_ENGINE=on asks for it too.
  EXPECT_FALSE(tcp->EngineRuns());
  const auto beside = ParseVelmodOptions({}, With({{"VELMOD_KISS", "/dev/ttyUSB0"}, {"VELMOD_ENGINE", "on"}}));
  ASSERT_TRUE(beside) << beside.error().message();
  EXPECT_TRUE(beside->EngineRuns());
  EXPECT_FALSE(ParseVelmodOptions({}, With({{"VELMOD_KISS", "/dev/ttyUSB0"}, {"VELMOD_ENGINE", "off"}}))->EngineRuns());
  // The list counts from 0 and the TNC numbers from 1, so kiss[1] is TNC 2. VELMOD_KISS2_PORT
  // applies to that TNC alone.
  const auto two = ParseVelmodOptions({}, With({{"VELMOD_KISS", "/dev/ttyUSB0"}, {"VELMOD_KISS2", "127.0.0.1:8001"},
                                                {"VELMOD_KISS2_PORT", "1"}}));
  ASSERT_TRUE(two) << two.error().message();
  ASSERT_EQ(two->kiss.size(), 2u);
  EXPECT_EQ(two->kiss[1].tnc, 2);
  EXPECT_EQ(two->kiss[1].host, "127.0.0.1");
  EXPECT_EQ(two->kiss[1].tnc_port, 1);

  // A serial rate must be one of the known rates, not just a number: 57600 passes above and 56000
  // fails here. A rate is also refused beside a TCP address, where it has no meaning, even if it
  // is a good one. Two TNC settings may not name the same device and port, since they would be one
  // radio counted twice.
  const std::pair<std::map<std::string, std::string>, std::string> refused[] = {
      {{{"VELMOD_KISS", "localhost"}}, "VELMOD_KISS=\"localhost\" is neither HOST:PORT"},
      {{{"VELMOD_KISS", "/dev/ttyUSB0"}, {"VELMOD_KISS_BAUD", "56000"}}, "VELMOD_KISS_BAUD=\"56000\" is no serial rate"},
      {{{"VELMOD_KISS", "/dev/ttyUSB0"}, {"VELMOD_KISS_BAUD", "fast"}}, "VELMOD_KISS_BAUD=\"fast\" is no serial rate"},
      {{{"VELMOD_KISS", "127.0.0.1:8001"}, {"VELMOD_KISS_BAUD", "9600"}}, "VELMOD_KISS_BAUD is set but"},
      {{{"VELMOD_KISS", "127.0.0.1:8001"}, {"VELMOD_KISS_PORT", "16"}}, "VELMOD_KISS_PORT=\"16\""},
      {{{"VELMOD_KISS2", "127.0.0.1:8001"}}, "VELMOD_KISS2 is set but VELMOD_KISS is not"},
      {{{"VELMOD_KISS", "/dev/ttyUSB0"}, {"VELMOD_KISS3", "/dev/ttyUSB0"}}, "VELMOD_KISS3 names the same TNC and port as VELMOD_KISS"},
      {{{"VELMOD_KISS", "/dev/ttyUSB0"}, {"VELMOD_KISS2", "/dev/ttyUSB1"}, {"VELMOD_KISS2_BAUD", "7"}}, "VELMOD_KISS2_BAUD=\"7\" is no serial rate"},
  };
  for (const auto& [environment, message] : refused) {
    const auto options = ParseVelmodOptions({}, With(environment));
    ASSERT_FALSE(options) << message;
    EXPECT_EQ(options.error().kind(), base::ErrorKind::Invalid) << message;
    // The text may stand anywhere in the message, a looser check than the one in
    // EachWrongValueIsNamed.
    EXPECT_NE(options.error().message().find(message), std::string::npos) << options.error().message();
  }
}

}  // namespace

namespace {

// A misspelt setting does nothing: named at the start, with the name meant.
TEST(SettingNames, AnUnknownSettingIsNamedWithTheNearestKnownName) {
  // Seven names go in and four notes come out, in the order given. PATH is not velmod's to judge,
  // VELMOD_KISS is known, and VELMOD_KISS3_BAUD is accepted as a setting of a numbered TNC.
  const auto notes = velmod_runtime::UnknownSettingNotes(
      {"PATH", "VELMOD_KISS", "VELMOD_KISS_DEVICE", "VELMOD_QEUE", "AGWPE_PROT", "VELMO_AIRTEXT", "VELMOD_KISS3_BAUD"});
  ASSERT_EQ(notes.size(), 4u);
  EXPECT_EQ(notes[0], "VELMOD_KISS_DEVICE is set, but no setting has that name: it does nothing (did you mean "
                      "VELMOD_KISS? velmod --help lists them)");
  EXPECT_NE(notes[1].find("did you mean VELMOD_QUEUE?"), std::string::npos) << notes[1];
  EXPECT_NE(notes[2].find("did you mean AGWPE_PORT?"), std::string::npos) << notes[2];
  EXPECT_NE(notes[3].find("did you mean VELMO_AIR_TEXT?"), std::string::npos) << notes[3];
}

// VELMOD_POSITION: degrees or a locator; VELMOD_DISTANCE km or mi; each
// wrong value named.
TEST(VelmodOptions, TheStationsOwnPosition) {
  // Latitude comes first, and a space after the comma is allowed.
  const auto degrees = velmod_runtime::ParseStationPosition("55.40, 10.38");
  ASSERT_TRUE(degrees);
  EXPECT_DOUBLE_EQ(degrees->latitude, 55.40);
  EXPECT_DOUBLE_EQ(degrees->longitude, 10.38);
  // Lower case is accepted too. The square JO55EJ spans latitudes 55.375 to 55.417, with its
  // centre near 55.396, so the tolerance of 0.03 covers any point in it.
  const auto locator = velmod_runtime::ParseStationPosition("jo55ej");
  ASSERT_TRUE(locator);
  EXPECT_NEAR(locator->latitude, 55.40, 0.03);
  // In turn: one number only, a latitude over 90, a longitude over 180, words, a locator of five
  // characters, and a number with a letter left over.
  for (const char* wrong : {"55.40", "95,10", "55,190", "north,east", "JO55E", "55.4,10.3x"}) {
    const auto parsed = velmod_runtime::ParseStationPosition(wrong);
    ASSERT_FALSE(parsed) << wrong;
    EXPECT_NE(parsed.error().message().find("VELMOD_POSITION=\""), std::string::npos);
  }
  const auto set = ParseVelmodOptions({}, With({{"VELMOD_POSITION", "JO55EJ"}, {"VELMOD_DISTANCE", "mi"},
                                                {"VELMOD_POSITIONS", "500"}, {"VELMOD_POSITION_MAX_AGE_HOURS", "2"}}));
  ASSERT_TRUE(set) << set.error().message();
  EXPECT_TRUE(set->position);
  EXPECT_TRUE(set->miles);
  EXPECT_EQ(set->positions_kept, 500u);
  EXPECT_EQ(set->position_max_age_hours, 2);
  // Units other than km and mi are refused, as is a negative count of positions, which must not
  // wrap round to a huge unsigned number.
  EXPECT_FALSE(ParseVelmodOptions({}, With({{"VELMOD_DISTANCE", "nm"}})));
  EXPECT_FALSE(ParseVelmodOptions({}, With({{"VELMOD_POSITIONS", "-1"}})));
}

}  // namespace
