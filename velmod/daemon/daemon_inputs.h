// What reaches velmod's daemon during a turn, each queued as it comes and
// taken after the turn, in its order (VelmodDaemon::TakeInputs): a packet
// heard, what became of a frame, a link that changed, a signal, the tick,
// the beacon's time, the answer half's wake, a lookup's result, the
// positions' file's next step, a status page reader's request. No
// decision runs inside the callback that queued it.
#pragma once

#include <deque>
#include <string>
#include <variant>

#include "aprs/packet.h"
#include "base/result.h"
#include "env/env.h"
#include "env/http_server.h"
#include "velmo/lookup.h"
#include "velmod/answers/client_forms.h"
#include "velmod/core/link_id.h"
#include "velmod/core/outgoing_frame.h"
#include "velmod/core/taken_question.h"
#include "velmod/positions/position_keeper.h"

namespace velmod_runtime {

struct HeardOn {
  velmod::LinkId link;
  aprs::Packet packet;
};
struct SentOn {  // a frame the outbox let out went to its link
  velmod::OutgoingFrame frame;
};
struct NotSentOn {
  velmod::OutgoingFrame frame;
  std::string why;
  bool dropped = false;  // from a radio channel's full queue
};
struct LinkChanged {
  velmod::LinkId link;
};
struct SignalCaught {
  env::Signal signal;
};
struct PositionsStep {  // the next step of the positions' file, read or written aside
  PositionKeeper::Step step;
};
struct PageAsked {  // a request of the status page, answered when taken
  env::HttpServer::RequestId request;
};
struct Tick {};        // once a second
struct BeaconDue {};   // the beacon's interval passed
struct AnswersDue {};  // an answer's second copy, a resend or a log line tried again
// What the lookup of `taken` found, done aside; its answer goes in `form`.
struct Found {
  velmod::TakenQuestion taken;
  velmod::ChosenForm form;
  base::Result<velmo::LookupOutcome> outcome;
};

using DaemonInput =
    std::variant<HeardOn, SentOn, NotSentOn, LinkChanged, SignalCaught, Tick, BeaconDue, AnswersDue, Found, PositionsStep,
                 PageAsked>;
// This turn's, in order; a deque, so that what taking one queues is taken
// in the same pass.
using DaemonInputs = std::deque<DaemonInput>;

}  // namespace velmod_runtime
