/*
 * Derives every line from its index alone, with no random source or stored state, so lines can be
 * made in any order and come out the same. CallbookLine joins thirteen fields, taking names and
 * places from fixed tables through Pick and the call from CallSign. Remainders of the index decide
 * which optional fields are filled and which lines run long.
 */
#include "bench/callbook.h"

#include <array>
#include <string_view>

namespace bench {
namespace {

constexpr std::array<std::string_view, 20> kPrefixes = {"OZ", "OU", "OV", "OX", "OY", "LA", "LB", "SM", "SA", "OH",
                                                        "DL", "DK", "PA", "ON", "G", "M", "F", "EA", "I", "OE"};
// windows-1252 bytes: æ ø å é ü ö ä and their capitals.
constexpr std::array<std::string_view, 12> kFirstNames = {
    "Jens", "\xC5se", "S\xF8ren", "Bj\xF8rn", "Ren\xE9", "J\xFCrgen", "Marie", "\xD8ystein", "Karl", "Ingeb\xF8rg",
    "Hans-Christian", "M\xE4rta"};
// A literal is split where a letter after a hex escape is itself a hex digit: unsplit, the escape
// in the last name would swallow the b and e of "berg".
constexpr std::array<std::string_view, 10> kLastNames = {"Hansen", "S\xF8rensen", "\xC6r\xF8", "M\xFCller", "Berg",
                                                         "Lindstr\xF6m", "Kristoffersen-Vestergaard", "Dupr\xE9",
                                                         "Nielsen", "\xC5" "berg"};
constexpr std::array<std::string_view, 8> kStreets = {"Storegade", "\xC5vej", "S\xF8ndre All\xE9", "Bakken",
                                                      "Hovedgaden", "Kirkestr\xE6" "de", "Vesterbrogade", "Lille Str\xE6" "de"};
constexpr std::array<std::string_view, 8> kTowns = {"Odense C", "\xC5rhus C", "Aalborg", "K\xF8" "benhavn \xD8",
                                                    "Kongens Lyngby", "Esbjerg", "Helsing\xF8r", "Br\xE6" "dstrup"};

// The salt shifts the starting point, so fields drawn for the same i differ in offset. With i 0,
// salt 1 and 12 names, 40503 % 12 picks entry 3. The list must not be empty.
template <typename List>
std::string_view Pick(const List& list, std::uint64_t i, std::uint64_t salt) {
  return list[(i * 2654435761u + salt * 40503u) % list.size()];
}

}  // namespace

// Peels i apart as a mixed-radix number, lowest part first: 0 gives OZ0AAAA, 1 gives OU0AAAA and
// 20 gives OZ1AAAA. Past the last combination the calls repeat.
std::string CallSign(std::uint64_t i) {
  // Prefix, digit, four letters: 20 * 10 * 26^4 different calls of 6 or 7 characters.
  std::string call(kPrefixes[i % kPrefixes.size()]);
  i /= kPrefixes.size();
  call += static_cast<char>('0' + i % 10);
  i /= 10;
  for (int k = 0; k < 4; ++k, i /= 26) call += static_cast<char>('A' + i % 26);
  return call;
}

std::string CallbookLine(std::uint64_t i) {
  std::string line;
  line.reserve(200);
  const std::string_view first = Pick(kFirstNames, i, 1);
  const std::string_view last = Pick(kLastNames, i, 2);
  line.append(first).append(" ").append(last);
  if (i % 17 == 0) line.append(" og Familien Andersen-Lauridsen");  // longer than the name field
  line.append(";").append(last).append(";");
  line.append(Pick(kStreets, i, 3)).append(" ").append(std::to_string(1 + i % 199));
  // An optional field left empty still gets its separator, so the fields after it keep their
  // positions.
  line.append(";").append(i % 5 == 0 ? "2. sal tv." : "");
  // Stays within 1000 to 9999, so it has four digits for every i.
  line.append(";").append(std::to_string(1000 + (i * 37) % 9000));
  line.append(";").append(Pick(kTowns, i, 4));
  line.append(";").append(i % 3 == 0 ? "Danmark" : "");
  line.append(";").append(i % 7 == 0 ? "Locator JO55" : "");
  line.append(";").append(std::to_string(i % 60));
  line.append(";").append(i % 4 == 0 ? "qrz@example.invalid" : "");
  line.append(";").append(CallSign(i));
  line.append(";").append(std::string(1, "ABCD"[i % 4]));
  // Years run from 2010 to 2024, months 01 to 09 and days 10 to 19, so the date is valid and ten
  // characters long.
  line.append(";").append("20" + std::to_string(10 + i % 15) + "-0" + std::to_string(1 + i % 9) + "-1" + std::to_string(i % 10));
  if (i % 50 == 0) line.append(";extra;fields");  // past the thirteenth, dropped
  return line;
}

}  // namespace bench
