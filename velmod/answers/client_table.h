// The APRS clients velmod tells apart, read from the table shipped with it
// (clients.txt): each family by what its packets carry (the destination,
// its "tocall", or a Mic-E position's device code, as the APRS device
// identification registry lists them) and how it shows a message: its
// character set and how many characters of one message its screen shows.
// What the table does not know of a family (no source says) is left to the
// station's setting.
//
//   [xastir]
//   name   = Xastir
//   tocall = APX???
//   text   = iso-8859-1
//   chars  = 67
//   source = ...
//
// "tocall" (any number): "?" is one character, a last "*" any run; the most
// specific pattern that matches wins (APXR?? before APX???). "mic-e" (any
// number): legacy "PREFIX" ["SUFFIX"] (Kenwood's first and last character
// of the comment) or suffix "XY" (the two last characters after a ` or '
// at the comment's start), each in double quotes. "text": utf-8,
// windows-1252, iso-8859-1, ascii or station; "chars": 20 to 67 or station.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "aprs/message_parts.h"

namespace velmod {

struct ClientFamily {
  std::string id;    // "xastir": the name the operator's file uses
  std::string name;  // "Xastir": as the log and the page say it
  std::optional<aprs::AirText> text;  // none: the station's setting
  std::optional<std::size_t> chars;   // none: the station's setting
};

class ClientTable {
 public:
  ClientTable() = default;
  // The table of the file's text; each line that is wrong is said in
  // `notes` ("line 12: ...") and left out.
  static ClientTable Parse(std::string_view text, std::vector<std::string>* notes);

  // The family whose client sent a packet with this destination and
  // information field: by the device code of a Mic-E position, otherwise
  // by the destination (an SSID on it aside); nullopt when neither says.
  std::optional<std::size_t> Identify(std::string_view destination, std::string_view info) const;
  // The family of that id, in any case.
  std::optional<std::size_t> Find(std::string_view id) const;
  const ClientFamily& family(std::size_t index) const { return families_[index]; }
  std::size_t size() const { return families_.size(); }

 private:
  struct Tocall {
    std::string pattern;
    std::size_t family;
    std::size_t fixed;  // characters that are no wildcard: the more, the more specific
  };
  struct MicE {
    bool legacy;                 // Kenwood's prefix and suffix; else a ` or ' and a two-character suffix
    std::string prefix, suffix;  // legacy: prefix one character, suffix none or one
    std::size_t family;
  };
  std::optional<std::size_t> IdentifyMicE(std::string_view comment) const;

  std::vector<ClientFamily> families_;
  std::vector<Tocall> tocalls_;  // the most specific first
  std::vector<MicE> mic_e_;      // those with a suffix first
};

}  // namespace velmod
