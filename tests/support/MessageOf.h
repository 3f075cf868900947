#pragma once
// The message of the forms::Exception a call throws, "(no exception)" when it throws none: tests
// of refusals compare the whole text.
#include <functional>
#include <string>

#include "forms/core/Exception.h"

inline std::string MessageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const forms::Exception& e) {
    return e.Message();
  }
  return "(no exception)";
}
