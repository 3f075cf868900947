#include "forms/Guard.h"

#include <exception>
#include <vector>

#include "forms/Application.h"

namespace forms {

namespace {
thread_local int depth = 0;
thread_local std::vector<std::function<void()>> atExit;
}  // namespace

namespace detail {

void EnterGuard() {
  ++depth;
}

void LeaveGuard() {
  if (--depth > 0) return;
  // Run the deferred work as a guarded call of its own, until none is left.
  while (!atExit.empty()) {
    auto pending = std::move(atExit);
    atExit.clear();
    for (auto& fn : pending) RunGuarded(fn);
  }
}

void HandleCurrentException() {
  Application::HandleException(std::current_exception());
}

}  // namespace detail

int GuardDepth() {
  return depth;
}

void AtGuardExit(std::function<void()> fn) {
  if (depth == 0) {
    RunGuarded(fn);
    return;
  }
  atExit.push_back(std::move(fn));
}

}  // namespace forms
