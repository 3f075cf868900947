#pragma once
// The exception classes the system raises and catches. A failure is an exception; validation
// shows its message and then raises the silent abort, which every event handler swallows.
#include <exception>
#include <string>

namespace forms {

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  ~Exception() override = default;
  const std::string& Message() const { return message_; }
  void SetMessage(std::string message) { message_ = std::move(message); }
  const char* what() const noexcept override { return message_.c_str(); }
  // The class name, as the error window's technical information shows it.
  virtual std::string ClassName() const { return "Exception"; }

 private:
  std::string message_;
};

// The silent abort: ends an operation after its message was shown; no one reports it.
class EAbort : public Exception {
 public:
  EAbort() : Exception("Operation aborted") {}
  explicit EAbort(std::string message) : Exception(std::move(message)) {}
  std::string ClassName() const override { return "EAbort"; }
};

class EConvertError : public Exception {
 public:
  using Exception::Exception;
  std::string ClassName() const override { return "EConvertError"; }
};

[[noreturn]] void Abort();

}  // namespace forms
