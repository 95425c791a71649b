// The packet engine velmo talks to when velmod runs it: a loopback port of
// velmod's own that speaks the part of the engine's TCP protocol the link
// library uses (register a call, send UI frames, unregister). velmod passes
// what velmo sends on over the link its question came on, so velmo makes
// and sends every answer the same way whichever way the question came.
//
// Only the velmo velmod started is served: one connection per run, taken
// only while a velmo runs; a registration only of the call the question was
// asked of; frames only from that call. Any local program can reach a
// loopback port, so nothing else is passed on.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/result.h"
#include "base/unique_fd.h"
#include "engine/agw_frame.h"
#include "engine/connection.h"
#include "velmod_runtime/link.h"

namespace velmod_runtime {

class VelmoEndpoint {
 public:
  // May this call register now (it is the call asked of, and the
  // question's link can send)?
  using MayRegister = std::function<bool(const std::string& call)>;
  // Passes a frame on; an error when it could not go out.
  using Forward = std::function<base::Status(const engine::UnprotoFrame& frame)>;
  using Report = std::function<void(const std::string& line)>;

  explicit VelmoEndpoint(Report report) : report_(std::move(report)) { status_.name = "velmo endpoint"; }

  // Listens on 127.0.0.1, on a port the system picks.
  base::Status Listen();
  int port() const { return port_; }
  int listen_fd() const { return listener_.get(); }
  int client_fd() const { return client_ ? client_->fd() : -1; }

  // A velmo was started (open) or has ended (closed): connections are taken
  // only in between, one per run.
  void SetRunning(bool running);
  // Takes a waiting connection, or refuses it.
  void Accept();
  // Reads what the connected velmo sent and answers or passes it on. After
  // a frame that could not go out the connection is closed, so velmo's next
  // send fails and velmo knows its answer did not reach the engine.
  void Receive(const MayRegister& may_register, const Forward& forward);
  // The question's link went down while velmo runs: its connection is
  // closed, so that its next send fails and velmo knows its answer did not
  // go out (and logs nothing) instead of handing it to a link that is gone.
  void Drop(const std::string& why);
  LinkStatus status() const { return status_; }

 private:
  void CloseClient();
  // Answers or passes on one frame; false when the link must close.
  bool OnFrame(const engine::ReceivedFrame& frame, const MayRegister& may_register, const Forward& forward);

  Report report_;
  base::UniqueFd listener_;
  std::unique_ptr<engine::Connection> client_;  // the running velmo's link
  int port_ = 0;
  bool running_ = false, served_this_run_ = false;
  std::string registered_;  // the call velmo registered, once accepted
  LinkStatus status_;
};

}  // namespace velmod_runtime
