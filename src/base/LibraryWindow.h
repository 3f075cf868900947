#pragma once
// A library-wide window behind its global name (F_PesquisaGlobal5, F_Erro, ...). The library's
// load makes the name usable and LibExit frees the window; in between the window is made, owned
// by the application object and hidden, on the first use of the name, so that a host that never
// opens it never pays for its widgets, fonts and tool-bar icons. Uses read as before:
// F_PesquisaGlobal5->Open(...), *F_Erro.
#include "forms/Application.h"

namespace base {

template <class T>
class LibraryWindow {
 public:
  constexpr LibraryWindow() = default;
  LibraryWindow(const LibraryWindow&) = delete;
  LibraryWindow& operator=(const LibraryWindow&) = delete;

  // The window, made now when the library is loaded and it does not exist yet; null before the
  // load and after LibExit.
  T* Get() {
    if (!window_ && usable_) window_ = new T(forms::Application::Instance().Owner());
    return window_;
  }
  T* operator->() { return Get(); }
  T& operator*() { return *Get(); }

  // The window if it was made, without making it.
  T* Existing() const { return window_; }
  bool Usable() const { return usable_; }

  // Load: the name may make its window from now on.
  void Enable() { usable_ = true; }
  // LibExit: the name is cleared first, then the window is freed.
  void Free() {
    usable_ = false;
    T* p = window_;
    window_ = nullptr;
    delete p;
  }

 private:
  T* window_ = nullptr;
  bool usable_ = false;
};

}  // namespace base
