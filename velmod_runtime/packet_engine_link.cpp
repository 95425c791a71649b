/*
 * Keeps one TCP connection to the packet engine alive and turns its raw frames into packets for
 * the hooks. Dial leads to OnConnected, which sends a version request; the answer comes through
 * OnBytes to OnFrame, which switches raw frames on and sets up_. Failures end in Down, which
 * reports the state and sets the retry timer that calls Dial again. up_ tells the two phases
 * apart: before it is set a failure counts as "not reachable" and takes its wait from backoff_,
 * afterwards it is a lost link.
 */
#include "velmod_runtime/packet_engine_link.h"

#include "aprs/ax25_frame.h"
#include "engine/agw_frame.h"
#include "engine/connection.h"

namespace velmod_runtime {

PacketEngineLink::PacketEngineLink(env::Env& env, engine::EngineAddress address, std::string listening_for,
                                   LinkHooks hooks)
    : env_(env),
      address_(std::move(address)),
      listening_for_(std::move(listening_for)),
      hooks_(std::move(hooks)),
      reader_(engine::Connection::KeptDataBytes),
      retry_(env),
      handshake_(env) {
  status_.name = "engine";
  status_.kind = "AGW engine";
  status_.where = address_.host + ":" + address_.port;
}

// The pending attempt is held in attempt_ until OnConnected clears it, whichever way the connect
// ended.
void PacketEngineLink::Dial() {
  attempt_ = env_.ConnectTcp(address_.host, address_.port, EngineConnectTime,
                             [this](base::Result<std::unique_ptr<env::Stream>> stream) {
                               OnConnected(std::move(stream));
                             });
}

void PacketEngineLink::OnConnected(base::Result<std::unique_ptr<env::Stream>> stream) {
  attempt_.reset();
  if (!stream) {
    const auto wait = backoff_.NextWait();
    const std::string& error = stream.error().message();
    return Down("engine not reachable (" + error + ")",
                "engine not reachable (" + error + "); trying again in " + std::to_string(wait.count()) + " s", wait);
  }
  // A fresh reader for each connection: half a frame left from the former one would otherwise be
  // joined to the first bytes of the new one.
  reader_ = engine::FrameReader(engine::Connection::KeptDataBytes);
  stream_ = std::make_unique<env::BufferedStream>(
      std::move(*stream), LinkStreamLimits, [this](std::string_view bytes) { OnBytes(bytes); },
      [this](bool peer_closed, const std::string& why) { Lost(peer_closed ? "the engine closed the link" : why); });
  // The engine may reset a new client's monitoring a moment after
  // accepting it, so raw frames are asked for only after one round trip.
  if (auto sent = stream_->Send(engine::VersionRequestFrame()); !sent) return Lost(sent.error().message());
  // Stopped by the version answer, or by Down if the link fails first. The stream is dropped
  // before Down, so a late answer can't bring this link up while a retry is waiting.
  handshake_.Start(EngineHandshakeTime, [this] {
    const auto wait = backoff_.NextWait();
    stream_.reset();
    Down("engine not reachable (no answer to the version request)",
         "engine not reachable (no answer to the version request in " +
             std::to_string(EngineHandshakeTime.count()) + " s); trying again in " + std::to_string(wait.count()) +
             " s",
         wait);
  });
}

void PacketEngineLink::OnBytes(std::string_view bytes) {
  // One Feed can yield several frames, and handling one may lose the link; the test of stream_
  // keeps the rest from reaching OnFrame, which uses it unchecked.
  reader_.Feed(bytes, [this](const engine::FrameHeader& header, const std::string& data, bool truncated) {
    if (stream_) OnFrame(header, data, truncated);
  });
}

void PacketEngineLink::OnFrame(const engine::FrameHeader& header, const std::string& data, bool truncated) {
  if (!up_) {
    if (header.kind != engine::FrameKind::Version) return;
    handshake_.Stop();
    if (auto sent = stream_->Send(engine::RawFramesToggleFrame()); !sent) return Lost(sent.error().message());
    up_ = true;
    // Reset only here, not when the connect succeeds: an engine that accepts but does not answer
    // still moves on through the waits of backoff_.
    backoff_.Reset();
    status_.up = true;
    status_.since = env_.WallNow();
    status_.problem.clear();
    hooks_.report(std::string(had_link_ ? "link restored" : "listening") + " on the engine at " + address_.host +
                  " port " + address_.port + " for messages to " + listening_for_);
    had_link_ = true;
    return;
  }
  if (header.kind != engine::FrameKind::RawFrame) return;
  ++status_.frames_in;
  // A truncated frame is not decoded. It counts in frames_in and in skipped; a readable frame that
  // is not UI counts in frames_in alone.
  const auto frame = truncated ? std::nullopt : aprs::DecodeRawFrameData(data);
  if (!frame) {
    ++status_.skipped;
  } else if (frame->is_ui()) {
    hooks_.on_packet(frame->source, frame->info);
  }
}

void PacketEngineLink::Down(const std::string& problem, const std::string& line, std::chrono::seconds wait) {
  up_ = false;
  handshake_.Stop();
  status_.up = false;
  status_.since = env_.WallNow();
  status_.problem = problem;
  hooks_.report(line);
  retry_.Start(wait, [this] { Dial(); });
}

// up_ has to be read before Down clears it, as it chooses the wording and the wait.
void PacketEngineLink::Lost(const std::string& why) {
  stream_.reset();
  if (!up_) {
    const auto wait = backoff_.NextWait();
    return Down("engine not reachable (" + why + ")",
                "engine not reachable (" + why + "); trying again in " + std::to_string(wait.count()) + " s", wait);
  }
  Down("link lost (" + why + ")", "link lost (" + why + "); reconnecting", Backoff::First);
}

// More than a query: finding the peer closed takes the link down and schedules the reconnect, so
// status and up_ may differ after the call.
bool PacketEngineLink::CanSend() {
  if (!up_ || !stream_) return false;
  // A write to an engine that has closed its side is taken by the kernel
  // and lost: known as lost now, so that nothing is reported as sent.
  if (stream_->PeerClosed()) {
    Lost("the engine closed the link");
    return false;
  }
  return true;
}

base::Status PacketEngineLink::Send(const std::string& from, const aprs::AddressPath& path, const std::string& info) {
  if (!CanSend()) return base::Error("no link to the engine");
  // A frame that fails here is not kept for the next link; the caller gets the error, and
  // frames_out stays as it was.
  if (auto sent = stream_->Send(engine::UnprotoViaFrame(0, from, path, info)); !sent) {
    Lost(sent.error().message());
    return sent.error().Within("the engine");
  }
  ++status_.frames_out;
  return base::Ok();
}

}  // namespace velmod_runtime
