// The AGW engine's side of a link as the tests play it: the frames an
// engine hands over when it hears a packet, what velmod wrote to it read
// back as frames, and an engine that answers velmod's version requests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/agw_frame.h"
#include "engine/frame_reader.h"
#include "tests/fake_env.h"

namespace testing_support {

inline std::string Address(const std::string& call, bool last) {
  const auto dash = call.find('-');
  const std::string base = call.substr(0, dash);
  const int ssid = dash == std::string::npos ? 0 : std::stoi(call.substr(dash + 1));
  std::string field;
  for (std::size_t i = 0; i < 6; ++i) field += static_cast<char>((i < base.size() ? base[i] : ' ') << 1);
  field += static_cast<char>(0x60 | (ssid << 1) | (last ? 1 : 0));
  return field;
}

inline std::string EngineFrame(engine::FrameKind kind, const std::string& data, const std::string& from = "",
                               std::uint8_t port = 0) {
  engine::FrameHeader h;
  h.port = port;
  h.kind = kind;
  h.call_from = from;
  h.data_len = static_cast<std::uint32_t>(data.size());
  const auto head = engine::EncodeHeader(h);
  return std::string(head.begin(), head.end()) + data;
}

// What the engine hands over when it hears SOURCE>DESTINATION:INFO on its port.
inline std::string HeardTo(const std::string& source, const std::string& destination, const std::string& info,
                           std::uint8_t port = 0) {
  return EngineFrame(engine::FrameKind::RawFrame,
                     std::string(1, '\0') + Address(destination, false) + Address(source, true) + "\x03\xF0" + info,
                     "", port);
}
// The same to APRS.
inline std::string Heard(const std::string& source, const std::string& info, std::uint8_t port = 0) {
  return HeardTo(source, "APRS", info, port);
}

// The port of each frame in bytes an engine received.
inline std::vector<int> FramePorts(const std::string& bytes) {
  std::vector<int> ports;
  engine::FrameReader reader(4096);
  reader.Feed(bytes, [&](const engine::FrameHeader& h, const std::string&, bool) { ports.push_back(h.port); });
  return ports;
}

// The frames in bytes a peer received, as "KIND FROM>TO:INFO" (data as is for others).
inline std::vector<std::string> Frames(const std::string& bytes) {
  std::vector<std::string> frames;
  engine::FrameReader reader(4096);
  reader.Feed(bytes, [&](const engine::FrameHeader& h, const std::string& data, bool) {
    const auto frame = h.kind == engine::FrameKind::SendUnprotoVia ? engine::DecodeUnprotoFrame(h, data) : std::nullopt;
    if (frame) {
      std::string path = frame->path.destination;
      for (const auto& digi : frame->path.digipeaters) path += "," + digi;
      frames.push_back("V " + frame->from + ">" + path + ":" + frame->info);
    } else {
      frames.push_back(std::string(1, static_cast<char>(h.kind)) + " " + h.call_from + ":" + data);
    }
  });
  return frames;
}

// An engine that answers the version request velmod sends it when it has
// been quiet a while (and the request is not among what the test reads).
inline void AnswerVersionRequests(FakePeer& engine) {
  const std::string request = engine::VersionRequestFrame();
  auto& bytes = engine.from_runtime;
  if (bytes.size() < request.size() || bytes.compare(bytes.size() - request.size(), request.size(), request) != 0) return;
  bytes.erase(bytes.size() - request.size());
  engine.Say(EngineFrame(engine::FrameKind::Version, std::string(8, '\0')));
}

}  // namespace testing_support
