#include "velmod_runtime/packet_engine_link.h"

#include "aprs/ax25_frame.h"

namespace velmod_runtime {

void PacketEngineLink::ConnectWhenDue(SteadyTime now) {
  if (link_ || now < next_attempt_) return;
  auto opened = engine::MonitorLink::Open(address_);
  if (opened) {
    link_ = std::move(*opened);
    report_(std::string(had_link_ ? "link restored" : "listening") + " on the engine at " + address_.host +
            " port " + address_.port + " for messages to " + listening_for_);
    had_link_ = true;
    backoff_.Reset();
    status_.up = true;
    status_.since = std::chrono::system_clock::now();
    status_.problem.clear();
    return;
  }
  const auto wait = backoff_.NextWait();
  const std::string& error = opened.error().message();
  status_.problem = "engine not reachable (" + error + ")";
  report_("engine not reachable (" + error + "); trying again in " + std::to_string(wait.count()) + " s");
  next_attempt_ = now + wait;
}

std::chrono::milliseconds PacketEngineLink::TimeUntilDue(SteadyTime now) const {
  if (link_ || now >= next_attempt_) return std::chrono::milliseconds(0);
  return std::chrono::ceil<std::chrono::milliseconds>(next_attempt_ - now);
}

void PacketEngineLink::Lost(const std::string& why, SteadyTime now) {
  status_.up = false;
  status_.since = std::chrono::system_clock::now();
  status_.problem = "link lost (" + why + ")";
  report_("link lost (" + why + "); reconnecting");
  link_.reset();
  next_attempt_ = now + velmod::Backoff::First;
}

void PacketEngineLink::Receive(const OnPacket& on_packet, SteadyTime now) {
  if (!link_) return;
  const auto received = link_->Receive([&](const std::string& raw) {
    ++status_.frames_in;
    const auto frame = aprs::DecodeRawFrameData(raw);
    if (!frame) {
      ++status_.skipped;
    } else if (frame->is_ui()) {
      on_packet(frame->source, frame->info);
    }
  });
  if (!received) Lost(received.error().message(), now);
}

base::Status PacketEngineLink::Send(const std::string& from, const aprs::AddressPath& path, const std::string& info) {
  if (!link_) return base::Error("no link to the engine");
  auto sent = link_->Send(from, path, info);
  if (sent) ++status_.frames_out;
  return sent;
}

}  // namespace velmod_runtime
