#pragma once
// Alert sounds and the system beep.
//
//   SetSoundFolder("/usr/share/kolbrite/sounds/");   // default: <host program folder>sounds/
//   SoundFile("c:\\work\\Erro.wav")   -> "<sound folder>Erro.wav" (the original's folder is dropped)
//   SoundFileExists("c:\\work\\Erro.wav")
//   PlaySound("c:\\work\\Erro.wav")   -> plays it with QSoundEffect; the system beep when the file
//                                        is missing, no audio device is present, or it cannot play.
//                                        Errors are never raised.
//   Beep()                             -> QApplication::beep()
//   SetSoundObserver(fn)               -> tests hear every sound: fn(path) for a played file,
//                                        fn("") for a beep. nullptr removes it.
#include <functional>
#include <string>

namespace forms {

void SetSoundFolder(const std::string& folder);
std::string SoundFolder();
std::string SoundFile(const std::string& originalName);
bool SoundFileExists(const std::string& originalName);
void PlaySound(const std::string& originalName);
void Beep();
void SetSoundObserver(std::function<void(const std::string& played)> observer);

}  // namespace forms
