/*
 * Plays event sounds: beeps ring the desktop bell; tones use the speaker callback until it fails
 * once, then ring the bell once per tone.
 */
#include "shell/ui/desktop_sound.hpp"

#include <QApplication>

namespace ks::ui {

void DesktopSound::Beep(int) {
  QApplication::beep();
}

void DesktopSound::ToneOn(int hz) {
  if (!speaker_failed_ && tone_(hz)) return;
  speaker_failed_ = true;
  if (!bell_rung_) QApplication::beep();
  bell_rung_ = true;
}

void DesktopSound::ToneOff() {
  if (!speaker_failed_)
    tone_(0);
  else
    bell_rung_ = false;
}

}  // namespace ks::ui
