// One TCP link to the packet engine, every step bounded in time. Frames are
// cut from the byte stream by the one FrameReader, so a peer's announced
// length never decides how much is allocated.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "base/result.h"
#include "base/unique_fd.h"
#include "engine/agw_frame.h"
#include "engine/frame_reader.h"

namespace engine {

using Deadline = std::chrono::steady_clock::time_point;

// A frame as received: its header and at most Connection::KeptDataBytes of its data.
struct ReceivedFrame {
  FrameHeader header;
  std::string data;
  bool truncated = false;  // the frame announced more data than was kept
};

class Connection {
 public:
  // The data kept of one received frame: an AX.25 frame is at most a few
  // hundred bytes, and nothing this system reads is longer.
  static constexpr std::size_t KeptDataBytes = 4096;

  // Connects within timeout. The error names host and port when the name
  // cannot be resolved or nothing answers in time.
  static base::Result<std::unique_ptr<Connection>> Open(const std::string& host, const std::string& port,
                                                        std::chrono::milliseconds timeout);
  // Takes over a connected stream socket (one accepted by a server, say).
  static std::unique_ptr<Connection> Adopt(int fd);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Writes the whole frame within three seconds; an error when the link
  // failed or the engine takes nothing.
  base::Status Send(const std::string& frame);

  // The next frame, waiting for it until the deadline. An error at the
  // deadline, when the engine closed the link, or when it failed.
  base::Result<ReceivedFrame> ReadFrame(Deadline deadline);

  // Reads what has arrived without waiting and calls on_frame for each frame
  // completed. An error when the link ended or failed (frames completed
  // before that are still delivered).
  base::Status ReadAvailableFrames(const std::function<void(const ReceivedFrame&)>& on_frame);

  // Whether the engine has closed its side or the link failed. A write after
  // that is still taken by the kernel and lost, so senders ask first.
  bool PeerGone() const;

  // The socket, to wait for with poll.
  int fd() const { return fd_.get(); }

  // Closes so that frames already written reach the engine: the sending side
  // is shut first and whatever the engine still sends is read until it closes
  // too (or linger passes), since closing with unread data would reset the
  // link and could throw away what is still in flight.
  void Close(std::chrono::milliseconds linger);

 private:
  explicit Connection(base::UniqueFd fd) : fd_(std::move(fd)) {}
  // Reads once without waiting into the frame reader: whether bytes came
  // (false: nothing there now); an error when the link ended or failed.
  base::Result<bool> ReadSome();

  base::UniqueFd fd_;
  FrameReader reader_{KeptDataBytes};
  std::deque<ReceivedFrame> pending_;
};

}  // namespace engine
