/*
 * Plays the packet engine for one local client per run and forwards its UI frames. Listen comes
 * first; SetRunning(true) then opens the door for a single Accept, and Receive reads frames and
 * hands them to OnFrame, which answers registrations and forwards frames from the registered call.
 * client_ and registered_ belong together and are cleared together, so a registration never
 * outlives its connection.
 */
#include "velmod_runtime/velmo_endpoint.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "base/cp1252.h"

namespace velmod_runtime {

// The socket stays local until all steps have worked; a failure closes it and leaves listener_ and
// port_ untouched.
base::Status VelmoEndpoint::Listen() {
  base::UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd.valid()) return base::Error(std::string("velmo's endpoint: cannot make a socket: ") + std::strerror(errno));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose; getsockname then writes the chosen port over this field, from
  // where port_ is taken.
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd.get(), 4) != 0 ||
      ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return base::Error(std::string("velmo's endpoint: cannot listen on 127.0.0.1: ") + std::strerror(errno));
  }
  listener_ = std::move(fd);
  port_ = ntohs(address.sin_port);
  status_.up = true;
  status_.since = std::chrono::system_clock::now();
  status_.problem.clear();
  status_.server = "127.0.0.1:" + std::to_string(port_);
  return base::Ok();
}

void VelmoEndpoint::SetRunning(bool running) {
  running_ = running;
  served_this_run_ = false;
  if (!running) CloseClient();
}

void VelmoEndpoint::CloseClient() {
  client_.reset();
  registered_.clear();
}

void VelmoEndpoint::Drop(const std::string& why) {
  if (!client_) return;
  report_("velmo's endpoint: closing velmo's link: " + why);
  CloseClient();
}

// The listener does not block, so a call with nobody waiting just returns. A refused connection
// must still be accepted, or it would stay in the queue and keep the listener readable.
void VelmoEndpoint::Accept() {
  base::UniqueFd fd(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
  if (!fd.valid()) return;
  if (!running_ || served_this_run_) {
    ++status_.skipped;
    report_("velmo's endpoint: a connection came while no velmo waited for one; closed");
    return;  // closed: only the velmo velmod started is served, once
  }
  // Set on acceptance and cleared only by SetRunning: a client that disconnects can't come back
  // within the same run.
  served_this_run_ = true;
  client_ = engine::Connection::Adopt(fd.release());
  registered_.clear();
}

void VelmoEndpoint::Receive(const MayRegister& may_register, const Forward& forward) {
  if (!client_) return;
  // The frames are read by the engine protocol's own reader, a bounded
  // amount per turn; the link is closed only once they have been handled.
  bool keep = true;
  // Once a frame could not go out, later frames of the same read are skipped, so none overtakes
  // the failed one.
  const auto alive = client_->ReadAvailableFrames([&](const engine::ReceivedFrame& frame) {
    if (keep) keep = OnFrame(frame, may_register, forward);
  });
  if (!keep || !alive) CloseClient();  // a frame that could not go out, or velmo closed its link
}

// False means only that forwarding failed. Refused registrations and skipped frames return true
// and leave the connection open.
bool VelmoEndpoint::OnFrame(const engine::ReceivedFrame& received, const MayRegister& may_register,
                            const Forward& forward) {
  const engine::FrameHeader& header = received.header;
  ++status_.frames_in;
  if (header.kind == engine::FrameKind::Register) {
    // Calls are compared in upper case on both sides, while the answer repeats the call as the
    // client wrote it. A refusal leaves an earlier accepted registration in force.
    const std::string call = base::UpperCp1252(header.call_from);
    const bool accepted = may_register(call);
    if (accepted) registered_ = call;
    (void)client_->Send(engine::RegisterAnswerFrame(header.call_from, accepted));
    if (!accepted) report_("velmo's endpoint: registration of " + call + " refused");
    return true;
  }
  if (header.kind == engine::FrameKind::Unregister) return true;
  const auto frame = received.truncated ? std::nullopt : engine::DecodeUnprotoFrame(header, received.data);
  if (!frame || registered_.empty() || base::UpperCp1252(frame->from) != registered_) {
    ++status_.skipped;
    return true;
  }
  if (!forward(*frame)) return false;
  ++status_.frames_out;
  return true;
}

}  // namespace velmod_runtime
