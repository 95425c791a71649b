// One TCP link to the packet engine, every step bounded in time, and frames
// read without ever allocating from a length the peer announced.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "platform/agw_frame.h"

namespace agw {

using Clock = std::chrono::steady_clock;

class Connection {
 public:
  // nullptr with *error set when nothing answers at host:port in time.
  static std::unique_ptr<Connection> Open(const std::string& host, const std::string& port,
                                          std::chrono::milliseconds timeout, std::string* error);
  // Takes over a connected stream socket (for tests).
  static std::unique_ptr<Connection> Adopt(int fd);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Writes the whole frame; false with *error when the link failed.
  bool Send(const std::string& frame, std::string* error);

  // Reads the next frame whole before the deadline. Data beyond keep_bytes is
  // read and thrown away. false with *error at the deadline, end or failure.
  bool ReadFrame(Clock::time_point deadline, std::size_t keep_bytes, FrameHeader* header, std::string* data,
                 std::string* error);

  // Whether the engine has closed its side or the link failed. A write after
  // that is still taken by the kernel and lost, so senders ask first.
  bool PeerGone() const;

  // The socket, to wait for with poll.
  int fd() const { return fd_; }
  // Reads what has arrived without waiting; false when the link ended or failed.
  bool ReadAvailable(std::string* out, std::string* error);

  // Closes so that frames already written reach the engine: the sending side
  // is shut first and whatever the engine still sends is read until it closes
  // too (or the deadline), since closing with unread data would reset the
  // link and could throw away what is still in flight.
  void Close(std::chrono::milliseconds linger);

 private:
  explicit Connection(int fd) : fd_(fd) {}
  bool ReadExactly(char* out, std::size_t size, Clock::time_point deadline, std::string* error);
  int fd_;
};

}  // namespace agw
