#pragma once
// The library's application object (one per process).
//
//   forms::Application& app = forms::Application::Instance();
//   app.SetOnException([](const std::exception& e) { ... });  // DBSync points it at the error window
//   Application::HandleException(std::current_exception());    // what the slot wrapper calls
//   Application::ProcessMessages();                             // runs pending events once
//   Application::MessageBox(text, caption, flags)               // see forms/Dialogs.h
//   app.Owner()        the hidden widget that owns the library's windows (its "main window");
//                      created on first use, destroyed with QApplication together with every
//                      window it still owns. HandleNeeded() creates it.
//   app.Title          the application title, the caption of ShowMessage and of the fallback
//                      error message.
//
// HandleException: EAbort is swallowed; any other exception goes to the OnException handler, or,
// without one, to an error dialog with its message. When the handler itself throws, its own
// failure is dropped and the original message is shown in an error dialog, so that nothing ever
// leaves the event loop.
#include <QWidget>
#include <exception>
#include <functional>
#include <string>

namespace forms {

class Application {
 public:
  static Application& Instance();

  using ExceptionHandler = std::function<void(const std::exception&)>;
  void SetOnException(ExceptionHandler handler) { onException_ = std::move(handler); }
  const ExceptionHandler& OnException() const { return onException_; }

  static void HandleException(std::exception_ptr error);
  static void ProcessMessages();
  static int MessageBox(const std::string& text, const std::string& caption, unsigned flags = 0);

  QWidget* Owner();
  void HandleNeeded() { Owner(); }
  bool HandleAllocated() const { return owner_ != nullptr; }

  std::string Title = "Kolbrite";

 private:
  Application() = default;
  ExceptionHandler onException_;
  QWidget* owner_ = nullptr;
};

}  // namespace forms
