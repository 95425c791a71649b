// libagwdll32.so: the stand-in for the engine's Windows client library. It
// keeps one link for the process, as the original did; the callers name none.
#include "platform/agwdll32.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include "platform/agw_connection.h"
#include "platform/agw_frame.h"

namespace {

// Opening the connection and waiting for the registration answer each get this limit separately,
// so a start can spend two of them in turn.
constexpr auto kStepTimeout = std::chrono::seconds(3);
constexpr auto kCloseLinger = std::chrono::seconds(2);
constexpr char kDefaultHost[] = "127.0.0.1";
constexpr char kDefaultPort[] = "8000";

// Three states occur: no connection; a connection with an empty source_call, over which PutData
// refuses to send; and both set. A source_call is never stored without a connection.
struct LinkState {
  std::unique_ptr<agw::Connection> connection;
  std::string source_call;  // empty when the registered name is no valid call sign
};

// The state is built on the first call and shared by StartPoll, PutData and Close.
LinkState& Link() {
  static LinkState state;
  return state;
}

void Complain(const std::string& message) { std::fprintf(stderr, "libagwdll32: %s\n", message.c_str()); }

// A variable that is set but empty counts as unset and yields the fallback.
std::string EnvOr(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value && *value ? value : fallback;
}

bool ValidPort(const std::string& port) {
  // The digit test turns away signs and spaces, which strtol would accept, and five digits at most
  // keep the value within a long. So "+80" and "123456" fail here, "65536" fails the range below,
  // and "00080" passes as 80.
  if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) return false;
  const long value = std::strtol(port.c_str(), nullptr, 10);
  return value >= 1 && value <= 65535;
}

// Waits for the engine's answer to the registration, passing over frames
// nobody asked for. The engine's one data byte is 1 when it took the call.
bool AwaitRegistration(agw::Connection& connection, std::string* error, bool* accepted) {
  // One deadline covers the whole loop, so a steady flow of other frames cannot prolong the wait.
  const auto deadline = agw::Clock::now() + kStepTimeout;
  agw::FrameHeader header;
  std::string data;
  for (;;) {
    if (!connection.ReadFrame(deadline, 1, &header, &data, error)) return false;
    // An 'X' frame without data ends the wait too, and counts as a refusal.
    if (header.kind == 'X') {
      *accepted = !data.empty() && data[0] == 1;
      return true;
    }
  }
}

}  // namespace

namespace {

// Returns 1 when a link is kept, even one that has no valid source call, and 0 when there is none.
// The name's length comes from callsign_len, not from a terminator.
int16_t StartPoll(const char* callsign, const char* appname, int32_t callsign_len, int32_t appname_len) {
  (void)appname;
  (void)appname_len;
  LinkState& link = Link();
  if (link.connection) link.connection->Close(kCloseLinger);
  // Cleared before the first step that can fail, so after a return of 0 no earlier link or call
  // sign is left for PutData to use.
  link = LinkState{};

  const std::string port = EnvOr("AGWPE_PORT", kDefaultPort);
  if (!ValidPort(port)) {
    Complain("AGWPE_PORT \"" + port + "\" is not a port number from 1 to 65535");
    return 0;
  }
  const std::string host = EnvOr("AGWPE_HOST", kDefaultHost);
  std::string error;
  auto connection = agw::Connection::Open(host, port, kStepTimeout, &error);
  if (!connection) {
    Complain(error);
    return 0;
  }

  // A null pointer or a length of 0 or less gives an empty name; the length is tested before the
  // cast because a negative one would become huge.
  const std::string name(callsign ? callsign : "", callsign && callsign_len > 0 ? static_cast<std::size_t>(callsign_len) : 0);
  const auto call = agw::NormalizeCallsign(name);
  if (!call) {
    // The link is usable, but no frame can carry this name as its source.
    Complain("the call sign \"" + name + "\" is not a valid AX.25 call sign (1 to 6 letters or digits, "
             "optionally -0 to -15); nothing can be sent from it");
    link.connection = std::move(connection);
    return 1;
  }
  bool accepted = false;
  // The answer is awaited only if the request went out; whichever step fails leaves its reason in
  // error.
  if (!connection->Send(agw::RegisterFrame(*call), &error) || !AwaitRegistration(*connection, &error, &accepted)) {
    Complain("registering " + *call + " with the engine at " + host + " port " + port + ": " + error);
    connection->Close(kCloseLinger);
    return 0;
  }
  // A refused registration (another client holds the call) still sends.
  if (!accepted) Complain("the engine refused to register " + *call + "; sending from it all the same");
  // The connection stays local until registration has been answered, so the failure path above can
  // close it without touching the shared state.
  link.connection = std::move(connection);
  link.source_call = *call;
  return 1;
}

// Returns 1 once Send has succeeded and 0 after any refusal, with the reason on standard error.
// The checks on the arguments come before the link is asked whether its peer is gone.
int16_t PutData(const char* address, const char* data, int32_t kind, int32_t data_len, int32_t port) {
  LinkState& link = Link();
  const auto refuse = [](const std::string& why) {
    Complain("frame not sent: " + why);
    return static_cast<int16_t>(0);
  };
  if (!link.connection) return refuse("no link to the engine");
  // The kind arrives as a character code in an integer, so the message shows a number: 'A' would
  // be reported as 65.
  if (kind != 'V') return refuse("unknown kind " + std::to_string(kind));
  if (link.source_call.empty()) return refuse("no valid call sign is registered to send from");
  if (port < 0 || port > 255) return refuse("port " + std::to_string(port) + " does not exist");
  // Null data is accepted with a length of 0, which sends an empty information field. Ruling out
  // negative lengths here is what makes the casts to size_t below valid.
  if (data_len < 0 || (data_len > 0 && !data)) return refuse("no data");
  if (static_cast<std::size_t>(data_len) > agw::MaxInfoBytes) {
    return refuse("the information field of " + std::to_string(data_len) + " bytes is longer than " +
                  std::to_string(agw::MaxInfoBytes));
  }
  if (link.connection->PeerGone()) return refuse("the engine closed the link");
  std::string error;
  const auto path = agw::ParseAddressText(address ? address : "", &error);
  if (!path) return refuse(error);
  const std::string frame = agw::UnprotoViaFrame(static_cast<std::uint8_t>(port), link.source_call, *path,
                                                 std::string_view(data ? data : "", static_cast<std::size_t>(data_len)));
  if (!link.connection->Send(frame, &error)) return refuse(error);
  return 1;
}

void Close() {
  LinkState& link = Link();
  // Makes a close without a link, or a second close, do nothing.
  if (!link.connection) return;
  std::string ignored;
  // Without a source call nothing was registered, so there is nothing to withdraw. A failed send
  // is ignored because the connection is closed next in either case.
  if (!link.source_call.empty()) link.connection->Send(agw::UnregisterFrame(link.source_call), &ignored);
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
