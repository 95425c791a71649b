// libagwdll32.so: the packet engine's client library. It keeps one link for
// the process, so the callers name none.
#include "engine/agwdll32.h"

#include <fcntl.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include "aprs/call_sign.h"
#include "engine/agw_frame.h"
#include "engine/connection.h"
#include "engine/engine_address.h"

namespace {

constexpr auto kStepTimeout = std::chrono::seconds(3);
constexpr auto kCloseLinger = std::chrono::seconds(2);

struct LinkState {
  std::unique_ptr<engine::Connection> connection;
  std::string source_call;  // empty when the registered name is no valid call sign
  // The stream velmod handed over: it answers each frame with whether it
  // passed it on, and a frame it did not pass on was not sent.
  bool answers_frames = false;
};

LinkState& Link() {
  static LinkState state;
  return state;
}

void Complain(const std::string& message) { std::fprintf(stderr, "libagwdll32: %s\n", message.c_str()); }

// Waits for the one-byte answer of `kind` (the engine's to a registration,
// velmod's to a UI frame on the stream it handed over), passing over frames
// nobody asked for. Whether the byte is 1: the call taken, the frame
// passed on.
base::Result<bool> AwaitAnswer(engine::Connection& connection, engine::FrameKind kind) {
  const auto deadline = std::chrono::steady_clock::now() + kStepTimeout;
  for (;;) {
    const auto frame = connection.ReadFrame(deadline);
    if (!frame) return frame.error();
    // A frame of that kind without the one byte answers nothing.
    if (frame->header.kind == kind && frame->data.size() == 1) return frame->data[0] == 1;
  }
}

struct OpenedLink {
  std::unique_ptr<engine::Connection> connection;
  std::string where;  // "at HOST port PORT", for messages
  bool handed = false;  // the stream of AGWPE_FD
};

// The link to the engine: the stream the starting program handed over as
// descriptor AGWPE_FD (by one that starts velmo with its engine's stream), taken once;
// otherwise a connection to AGWPE_HOST port AGWPE_PORT.
base::Result<OpenedLink> OpenLink() {
  const char* handed = std::getenv("AGWPE_FD");
  if (handed && *handed) {
    const auto fd = engine::ParseHandedDescriptor(handed);
    if (!fd) return fd.error();
    // Taken once: a second registration in this process cannot reuse it.
    ::unsetenv("AGWPE_FD");
    ::fcntl(*fd, F_SETFD, FD_CLOEXEC);
    return OpenedLink{engine::Connection::Adopt(*fd), "on descriptor " + std::to_string(*fd) + " (AGWPE_FD)", true};
  }
  const auto address = engine::EngineAddressFromEnvironment();
  if (!address) return address.error();
  auto opened = engine::Connection::Open(address->host, address->port, kStepTimeout);
  if (!opened) return opened.error();
  return OpenedLink{std::move(*opened), "at " + address->host + " port " + address->port};
}

int16_t StartPoll(const char* callsign, const char* appname, int32_t callsign_len, int32_t appname_len) {
  (void)appname;
  (void)appname_len;
  LinkState& link = Link();
  if (link.connection) link.connection->Close(kCloseLinger);
  link = LinkState{};

  auto opened = OpenLink();
  if (!opened) {
    Complain(opened.error().message());
    return 0;
  }
  auto connection = std::move(opened->connection);
  const std::string& where = opened->where;

  const std::string name(callsign ? callsign : "", callsign && callsign_len > 0 ? static_cast<std::size_t>(callsign_len) : 0);
  const auto call = aprs::NormalizeCallSign(name);
  if (!call) {
    // The link is usable, but no frame can carry this name as its source.
    Complain("the call sign \"" + name + "\" is not a valid AX.25 call sign (1 to 6 letters or digits, "
             "optionally -0 to -15); nothing can be sent from it");
    link.connection = std::move(connection);
    return 1;
  }
  base::Result<bool> accepted = base::Error("not sent");
  if (auto sent = connection->Send(engine::RegisterFrame(*call)); !sent) {
    accepted = sent.error();
  } else {
    accepted = AwaitAnswer(*connection, engine::FrameKind::Register);
  }
  if (!accepted) {
    Complain("registering " + *call + " with the engine " + where + ": " +
             accepted.error().message());
    connection->Close(kCloseLinger);
    return 0;
  }
  // A refused registration (another client holds the call) is no link: a
  // run that sent anyway would report an answer that may never go out.
  if (!*accepted) {
    Complain("the engine " + where + " refused to register " + *call +
             " (does another program hold that call sign?)");
    connection->Close(kCloseLinger);
    return 0;
  }
  link.connection = std::move(connection);
  link.source_call = *call;
  link.answers_frames = opened->handed;
  return 1;
}

int16_t PutData(const char* address, const char* data, int32_t kind, int32_t data_len, int32_t port) {
  LinkState& link = Link();
  const auto refuse = [](const std::string& why) {
    Complain("frame not sent: " + why);
    return static_cast<int16_t>(0);
  };
  if (!link.connection) return refuse("no link to the engine");
  if (kind != static_cast<int32_t>(engine::FrameKind::SendUnprotoVia)) return refuse("unknown kind " + std::to_string(kind));
  if (link.source_call.empty()) return refuse("no valid call sign is registered to send from");
  if (port < 0 || port > 255) return refuse("port " + std::to_string(port) + " does not exist");
  if (data_len < 0 || (data_len > 0 && !data)) return refuse("no data");
  if (static_cast<std::size_t>(data_len) > engine::MaxInfoBytes) {
    return refuse("the information field of " + std::to_string(data_len) + " bytes is longer than " +
                  std::to_string(engine::MaxInfoBytes));
  }
  if (link.connection->PeerGone()) return refuse("the engine closed the link");
  const auto path = aprs::ParseAddressText(address ? address : "");
  if (!path) return refuse(path.error().message());
  const std::string frame = engine::UnprotoViaFrame(static_cast<std::uint8_t>(port), link.source_call, *path,
                                                 std::string_view(data ? data : "", static_cast<std::size_t>(data_len)));
  if (auto sent = link.connection->Send(frame); !sent) return refuse(sent.error().message());
  if (link.answers_frames) {
    const auto passed = AwaitAnswer(*link.connection, engine::FrameKind::SendUnprotoVia);
    if (!passed) return refuse("no answer from the program that handed over the link: " + passed.error().message());
    if (!*passed) return refuse("the program that handed over the link did not pass it on");
  }
  return 1;
}

void Close() {
  LinkState& link = Link();
  if (!link.connection) return;
  // Unregistering is a courtesy: the close below ends the registration anyway.
  if (!link.source_call.empty()) (void)link.connection->Send(engine::UnregisterFrame(link.source_call));
  link.connection->Close(kCloseLinger);
  link = LinkState{};
}

}  // namespace

// No C++ exception may cross into the caller, which may not be C++ at all.
extern "C" int16_t AGWStartPoll(const char* callsign, const char* appname, int32_t callsign_len,
                                int32_t appname_len) {
  try {
    return StartPoll(callsign, appname, callsign_len, appname_len);
  } catch (const std::exception& error) {
    Complain(std::string("no link: ") + error.what());
    return 0;
  }
}

extern "C" int16_t AGWPutData(const char* address, const char* data, int32_t kind, int32_t data_len, int32_t port) {
  try {
    return PutData(address, data, kind, data_len, port);
  } catch (const std::exception& error) {
    Complain(std::string("frame not sent: ") + error.what());
    return 0;
  }
}

extern "C" void AGWClose(void) {
  try {
    Close();
  } catch (const std::exception& error) {
    Complain(std::string("closing: ") + error.what());
  }
}
