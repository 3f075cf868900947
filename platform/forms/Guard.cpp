#include "forms/Guard.h"

#include <exception>
#include <vector>

#include "forms/Application.h"

namespace forms {

namespace {

using Frame = ModalLoopFrame::Frame;

// The frame outside any modal loop, and the frame of the innermost loop running.
thread_local Frame baseFrame;
thread_local Frame* current = &baseFrame;

// Runs the deferred work of the current frame, each as a guarded call of its own, until none is
// left (a call may defer more).
void Drain(Frame& f) {
  while (!f.deferred.empty()) {
    auto pending = std::move(f.deferred);
    f.deferred.clear();
    for (auto& fn : pending) RunGuarded(fn);
  }
}

}  // namespace

namespace detail {

void EnterGuard() {
  ++current->depth;
}

void LeaveGuard() {
  if (--current->depth > 0) return;
  Drain(*current);
}

void HandleCurrentException() {
  Application::HandleException(std::current_exception());
}

}  // namespace detail

int GuardDepth() {
  return current->depth;
}

void AtGuardExit(std::function<void()> fn) {
  if (current->depth == 0) {
    RunGuarded(fn);
    return;
  }
  current->deferred.push_back(std::move(fn));
}

ModalLoopFrame::ModalLoopFrame() {
  frame_.outer = current;
  current = &frame_;
}

ModalLoopFrame::~ModalLoopFrame() {
  current = frame_.outer;
  for (auto& fn : frame_.deferred) current->deferred.push_back(std::move(fn));
  frame_.deferred.clear();
  if (current->depth == 0) Drain(*current);
}

void ModalLoopFrame::AtExit(std::function<void()> fn) {
  // An event that its window's closed loop still dispatches (an operator's click right after a
  // message was answered, before the message's loop returned) belongs to the loop below it.
  const Frame* f = current;
  while (f && f != &frame_ && f->ending) f = f->outer;
  if (f == &frame_) {
    AtGuardExit(std::move(fn));
    return;
  }
  frame_.deferred.push_back(std::move(fn));
}

}  // namespace forms
