// The sound player, a module of its own: kb_forms loads it (and with it the multimedia library
// and its codecs) on the first sound whose file exists, so that a process that plays none never
// loads them.
#include <QApplication>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>
#include <map>
#include <string>

namespace {

std::map<std::string, QSoundEffect*>& Effects() {
  static std::map<std::string, QSoundEffect*> effects;
  return effects;
}

}  // namespace

// Starts the file's sound; false when no device plays it or the file is not a sound (the caller
// beeps). The effects live as long as the application.
extern "C" __attribute__((visibility("default"))) bool kb_sound_play(const char* path) {
  if (!qApp || QMediaDevices::audioOutputs().isEmpty()) return false;
  QSoundEffect*& effect = Effects()[path];
  if (!effect) {
    effect = new QSoundEffect(qApp);
    effect->setSource(QUrl::fromLocalFile(QString::fromUtf8(path)));
  }
  if (effect->status() == QSoundEffect::Error) return false;
  effect->play();
  return true;
}
