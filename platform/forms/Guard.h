#pragma once
// The one wrapper through which every slot and event handler of a window runs.
//
//   forms::Connect(B_Grava, &QToolButton::clicked, this, [this] { B_GravaClick(); });
//   forms::RunGuarded([&] { ... });        // true when the call ended without an exception
//   auto safe = forms::Guarded(fn);        // the wrapped callable, same arguments
//
// forms::EAbort is swallowed; any other exception goes to Application::HandleException (the
// library's exception handler). Nothing crosses Qt's event loop. When the outermost guarded call
// ends, the modal results set meanwhile are acted on (see TForm::SetModalResult).
//
// Guard frames: the depth and the work deferred to the end of the outermost call belong to a
// frame. A modal loop entered from a handler keeps that handler running for the loop's whole
// life, so each real modal loop opens a frame of its own (ModalLoopFrame): the handlers the loop
// runs count from depth 0 again and their deferred work runs when each of them ends; the outer
// frame, with its depth and its deferred work, is put back when the loop ends.
#include <QObject>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

namespace forms {

namespace detail {
void EnterGuard();
void LeaveGuard();
void HandleCurrentException();
}  // namespace detail

template <class F>
bool RunGuarded(F&& fn) {
  detail::EnterGuard();
  bool ok = true;
  try {
    fn();
  } catch (...) {
    ok = false;
    detail::HandleCurrentException();
  }
  detail::LeaveGuard();
  return ok;
}

namespace detail {
// Calls fn with the signal's arguments, or without them when it takes none (as Qt drops the
// arguments a slot does not take).
template <class F, class... A>
void CallDropping(F& fn, A&&... args) {
  if constexpr (std::is_invocable_v<F&, A...>)
    fn(std::forward<A>(args)...);
  else
    fn();
}
}  // namespace detail

template <class F>
auto Guarded(F fn) {
  return [fn = std::move(fn)](auto&&... args) mutable {
    RunGuarded([&] { detail::CallDropping(fn, std::forward<decltype(args)>(args)...); });
  };
}

// QObject::connect with the handler wrapped; `context` ends the connection when it goes.
template <class Sender, class Signal, class F>
QMetaObject::Connection Connect(Sender* sender, Signal signal, const QObject* context, F fn) {
  return QObject::connect(sender, signal, context, Guarded(std::move(fn)));
}

// Depth of guarded calls running on this thread (0 outside any handler).
int GuardDepth();

// Called when the outermost guarded call of the current frame ends, or now when none runs (used
// by forms for pending modal results).
void AtGuardExit(std::function<void()> fn);

// The guard frame of one real modal loop, for as long as the object lives (on the stack around
// the loop's exec). Frames nest with the loops; they are ended in the reverse order.
class ModalLoopFrame {
 public:
  ModalLoopFrame();
  // Puts the outer frame back. Work still deferred in this frame moves to the outer one (run
  // now when no handler of the outer frame runs).
  ~ModalLoopFrame();
  ModalLoopFrame(const ModalLoopFrame&) = delete;
  ModalLoopFrame& operator=(const ModalLoopFrame&) = delete;

  // Runs fn when this frame's outermost guarded call ends: now when this is the current frame
  // and no handler of it runs; while an inner loop's frame is open, after the handler of this
  // frame that opened it ends (as a modal result set for a window acts when its own loop's
  // handler returns). Inner frames whose loops are ending (their window closed, their loop about
  // to return) hold nothing back: fn then runs when the current handler ends, as in this frame.
  void AtExit(std::function<void()> fn);
  // The loop's window has closed: its loop returns as soon as what runs inside it returns.
  void Ending() { frame_.ending = true; }

  struct Frame {
    int depth = 0;
    std::vector<std::function<void()>> deferred;
    Frame* outer = nullptr;
    bool ending = false;
  };

 private:
  Frame frame_;
};

}  // namespace forms
