// velmo's front end without a display: each entry of the list goes to
// standard output as one UTF-8 line, and nothing else does; messages go to
// standard error.
#pragma once

#include "velmo/run_ports.h"

namespace ui {

class TerminalFrontEnd : public velmo::FrontEnd {
 public:
  // close_signal_fd becomes readable when the operator asks to close; the
  // failure message stops waiting for Enter then.
  // journal: under velmod's service, where the list is velmod's to tell:
  // nothing goes to standard output, and the failure message is labelled.
  explicit TerminalFrontEnd(int close_signal_fd, bool journal = false)
      : close_signal_fd_(close_signal_fd), journal_(journal) {}

  void AddListEntry(const std::string& entry) override;
  // At a terminal it waits for Enter; otherwise the run goes on at once.
  void ShowEngineFailure() override;
  void ShowRunError(const std::string& message) override;

 private:
  int close_signal_fd_;
  bool journal_;
};

}  // namespace ui
