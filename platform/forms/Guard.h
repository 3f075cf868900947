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
#include <QObject>
#include <functional>
#include <type_traits>
#include <utility>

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

// Called when the outermost guarded call ends (used by forms for pending modal results).
void AtGuardExit(std::function<void()> fn);

}  // namespace forms
