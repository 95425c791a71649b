#include "ui/window_front_end.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Browser.H>
#include <FL/Fl_Double_Window.H>

#include <cstdio>
#include <cstdlib>

#include "os/signal_fd.h"
#include "base/cp1252.h"
#include "ui/message_box.h"
#include "ui/twips.h"
#include "velmo/exit_status.h"

namespace ui {
namespace {

constexpr char kCaption[] = "AGW/UIView QTH Remote server.";
constexpr char kProgramName[] = "velmo";

}  // namespace

WindowFrontEnd::WindowFrontEnd(int close_signal_fd)
    : timers_{{this, velmo::RunTimer::StartDelay}, {this, velmo::RunTimer::ResendDelay}},
      close_signal_fd_(close_signal_fd) {
  window_ = std::make_unique<Fl_Double_Window>(Twips(4680), Twips(2985), kCaption);
  list_ = new Fl_Browser(Twips(480), Twips(240), Twips(3495), Twips(2205));
  list_->has_scrollbar(Fl_Browser_::BOTH);
  // The window is resizable; an invisible corner takes the new space, so the
  // list keeps its place and size.
  auto* corner = new Fl_Box(window_->w() - 1, window_->h() - 1, 1, 1);
  window_->resizable(corner);
  window_->end();
  window_->callback(
      [](Fl_Widget*, void* data) {
        auto* self = static_cast<WindowFrontEnd*>(data);
        if (self->events_) self->events_->OnClose(velmo::ExitWindowClosed);
      },
      this);
}

WindowFrontEnd::~WindowFrontEnd() {
  for (auto& slot : timers_) Fl::remove_timeout(OnTimeout, &slot);
  if (close_signal_fd_ >= 0) Fl::remove_fd(close_signal_fd_);
}

void WindowFrontEnd::AddListEntry(const std::string& entry) {
  // "@." tells the list to show the rest as it stands: an entry beginning
  // with "@" is text, not formatting.
  // An empty entry is a line of its own too (the list would fold it away).
  const std::string text = entry.empty() ? " " : base::Cp1252ToUtf8(entry);
  list_->add(("@." + text).c_str());
  list_->redraw();
  Fl::flush();
}

void WindowFrontEnd::ShowEngineFailure() {
  std::fprintf(stderr, "%s\n", velmo::EngineFailureText);
  ShowMessageBox(kProgramName, velmo::EngineFailureText);
}

void WindowFrontEnd::ShowRunError(const std::string& message) {
  std::fprintf(stderr, "velmo: %s\n", message.c_str());
  ShowMessageBox(kProgramName, message);
}

void WindowFrontEnd::OnTimeout(void* data) {
  auto* slot = static_cast<TimerSlot*>(data);
  // A timer fires again every interval until the run stops it.
  Fl::repeat_timeout(slot->interval, OnTimeout, data);
  if (slot->owner->events_) slot->owner->events_->OnTimer(slot->timer);
}

void WindowFrontEnd::SetTimerInterval(velmo::RunTimer timer, int milliseconds) {
  TimerSlot& slot = timers_[static_cast<int>(timer)];
  Fl::remove_timeout(OnTimeout, &slot);
  slot.interval = milliseconds / 1000.0;
  if (milliseconds > 0) Fl::add_timeout(slot.interval, OnTimeout, &slot);
}

void WindowFrontEnd::EndProcess(int status) {
  ended_ = true;
  status_ = status;
  for (auto& slot : timers_) Fl::remove_timeout(OnTimeout, &slot);
  window_->hide();
}

int WindowFrontEnd::Run(velmo::RunEvents& events) {
  events_ = &events;
  if (close_signal_fd_ >= 0) {
    Fl::add_fd(
        close_signal_fd_,
        [](int fd, void* data) {
          const auto received = os::ReadSignal(fd);
          if (received && *received) {
            static_cast<WindowFrontEnd*>(data)->events_->OnClose(velmo::ExitForSignal((*received)->number));
            // A box waiting for OK would keep the run from ending: the
            // signal takes it down, and the run ends where it stands.
            DismissMessageBox();
          }
        },
        this);
  }
  if (!ended_) window_->show();
  while (!ended_) Fl::wait();
  events_ = nullptr;
  return status_;
}

}  // namespace ui
