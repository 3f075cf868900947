#include "forms/Sound.h"

#include <dlfcn.h>

#include <QApplication>
#include <QLibrary>
#include <memory>
#include <mutex>

#include "forms/core/Folders.h"

namespace forms {

namespace {

struct SoundState {
  std::string folder;
  std::function<void(const std::string&)> observer;
  bool (*play)(const char*) = nullptr;  // the player module's entry, once loaded
  bool loadTried = false;
};

SoundState& State() {
  static SoundState s;
  return s;
}

// The player module beside this library (the multimedia library comes with it); null when it
// cannot be loaded, and then every sound is the beep.
bool (*Player())(const char*) {
  SoundState& s = State();
  if (s.loadTried) return s.play;
  s.loadTried = true;
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&SoundFolder), &info) || !info.dli_fname) return nullptr;
  const std::string own = info.dli_fname;
  const std::string folder = own.substr(0, own.rfind('/') + 1);
  static QLibrary module;
  module.setFileName(QString::fromStdString(folder + "libkb_sound_player.so"));
  if (!module.load()) return nullptr;
  s.play = reinterpret_cast<bool (*)(const char*)>(module.resolve("kb_sound_play"));
  return s.play;
}

}  // namespace

void SetSoundFolder(const std::string& folder) {
  State().folder = folder.empty() ? std::string() : IncludeTrailingPathDelimiter(NativePath(folder));
}

std::string SoundFolder() {
  if (!State().folder.empty()) return State().folder;
  return HostProgramFolder() + "sounds/";
}

std::string SoundFile(const std::string& originalName) {
  return SoundFolder() + ExtractFileName(originalName);
}

bool SoundFileExists(const std::string& originalName) {
  return !ExtractFileName(originalName).empty() && FileExists(SoundFile(originalName));
}

void Beep() {
  if (State().observer) State().observer("");
  if (qApp) QApplication::beep();
}

void PlaySound(const std::string& originalName) {
  try {
    if (!SoundFileExists(originalName) || !qApp) {
      Beep();
      return;
    }
    const std::string path = SoundFile(originalName);
    auto play = Player();
    if (!play || !play(path.c_str())) {
      Beep();
      return;
    }
    if (State().observer) State().observer(path);
  } catch (...) {
    // A sound never stops the work.
  }
}

void SetSoundObserver(std::function<void(const std::string&)> observer) {
  State().observer = std::move(observer);
}

}  // namespace forms
