// What a link under test tells its owner, kept: the packets it heard
// ("SOURCE INFO"), the packets it never got out, and its log lines.
#pragma once

#include <string>
#include <vector>

#include "station_folder/station_identity.h"
#include "velmod/links/link.h"

namespace testing_support {

// The packet as a frame for a link's port: an ack when it is one, else a
// message to an asker.
inline velmod::OutgoingFrame FrameOf(aprs::Packet packet, int port = 0) {
  const bool ack = packet.info.find(":ack") != std::string::npos;
  return {ack ? velmod::FrameKind::Ack : velmod::FrameKind::Reply, velmod::EngineLink(port), std::move(packet), std::nullopt, "", {}};
}

struct LinkRecorder : velmod_runtime::LinkListener {
  std::vector<std::string> packets, not_sent, reports;
  station_folder::StationIdentity station;

  explicit LinkRecorder(const std::string& call = "OZ9QTH") : station{*aprs::CallSign::Parse(call), {}} {}

  void OnPacket(const velmod::LinkId&, const aprs::Packet& packet) override { packets.push_back(packet.source + " " + packet.info); }
  void OnNotSent(const velmod::OutgoingFrame& frame, const std::string& why) override {
    not_sent.push_back(frame.packet.info + " (" + why + ")");
  }
  void OnLinkChanged(const velmod::LinkId&) override { ++changes; }
  void Report(const std::string& line) override { reports.push_back(line); }
  int changes = 0;
  // How many log lines hold part.
  int Said(const std::string& part) const {
    int n = 0;
    for (const auto& line : reports) n += line.find(part) != std::string::npos;
    return n;
  }
};

}  // namespace testing_support
