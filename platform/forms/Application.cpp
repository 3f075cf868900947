#include "forms/Application.h"

#include <QApplication>
#include <QCoreApplication>

#include "forms/Dialogs.h"
#include "forms/core/Exception.h"

namespace forms {

namespace {

void DestroyOwner();

QWidget*& OwnerSlot() {
  static QWidget* owner = nullptr;
  return owner;
}

void DestroyOwner() {
  delete OwnerSlot();
  OwnerSlot() = nullptr;
}

std::string MessageOf(const std::exception& e) {
  if (auto* fe = dynamic_cast<const Exception*>(&e)) return fe->Message();
  return e.what();
}

}  // namespace

Application& Application::Instance() {
  static Application app;
  return app;
}

QWidget* Application::Owner() {
  if (!owner_ || OwnerSlot() != owner_) {
    auto* w = new QWidget(nullptr, Qt::Window);
    w->setObjectName("Application");
    w->setAttribute(Qt::WA_DontShowOnScreen);
    OwnerSlot() = w;
    owner_ = w;
    // Windows are widgets: they must go before QApplication does.
    qAddPostRoutine(DestroyOwner);
    QObject::connect(w, &QObject::destroyed, [this] { owner_ = nullptr; });
  }
  return owner_;
}

void Application::HandleException(std::exception_ptr error) {
  if (!error) return;
  try {
    std::rethrow_exception(error);
  } catch (const EAbort&) {
    return;
  } catch (const std::exception& e) {
    auto& app = Instance();
    if (app.onException_) {
      try {
        app.onException_(e);
        return;
      } catch (...) {
        // The handler failed too: show the original message plainly.
      }
    }
    try {
      MessageDlg(MessageOf(e), mtError, {mbOK});
    } catch (...) {
    }
  } catch (...) {
    try {
      MessageDlg("Unknown exception", mtError, {mbOK});
    } catch (...) {
    }
  }
}

void Application::ProcessMessages() {
  QCoreApplication::processEvents();
}

}  // namespace forms
