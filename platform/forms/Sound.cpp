#include "forms/Sound.h"

#include <QApplication>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>
#include <map>
#include <memory>
#include <mutex>

#include "forms/core/Folders.h"

namespace forms {

namespace {

struct SoundState {
  std::string folder;
  std::function<void(const std::string&)> observer;
  std::map<std::string, QSoundEffect*> effects;
};

SoundState& State() {
  static SoundState s;
  return s;
}

}  // namespace

void SetSoundFolder(const std::string& folder) {
  State().folder = folder.empty() ? std::string() : IncludeTrailingPathDelimiter(NativePath(folder));
}

std::string SoundFolder() {
  if (!State().folder.empty()) return State().folder;
  return HostProgramFolder() + "sounds/";
}

std::string SoundFile(const std::string& originalName) { return SoundFolder() + ExtractFileName(originalName); }

bool SoundFileExists(const std::string& originalName) {
  return !ExtractFileName(originalName).empty() && FileExists(SoundFile(originalName));
}

void Beep() {
  if (State().observer) State().observer("");
  if (qApp) QApplication::beep();
}

void PlaySound(const std::string& originalName) {
  try {
    if (!SoundFileExists(originalName) || !qApp || QMediaDevices::audioOutputs().isEmpty()) {
      Beep();
      return;
    }
    const std::string path = SoundFile(originalName);
    QSoundEffect*& effect = State().effects[path];
    if (!effect) {
      effect = new QSoundEffect(qApp);
      effect->setSource(QUrl::fromLocalFile(QString::fromStdString(path)));
    }
    if (effect->status() == QSoundEffect::Error) {
      Beep();
      return;
    }
    if (State().observer) State().observer(path);
    effect->play();
  } catch (...) {
    // A sound never stops the work.
  }
}

void SetSoundObserver(std::function<void(const std::string&)> observer) { State().observer = std::move(observer); }

}  // namespace forms
