#include "shell/ui/desktop_sound.hpp"

#include <QApplication>

#include "platform/pc_speaker.hpp"

namespace ks::ui {

void DesktopSound::Beep(int) {
  QApplication::beep();
}

void DesktopSound::ToneOn(int hz) {
  if (!speaker_failed_ && PcSpeakerTone(hz)) return;
  speaker_failed_ = true;
  if (!bell_rung_) QApplication::beep();
  bell_rung_ = true;
}

void DesktopSound::ToneOff() {
  if (!speaker_failed_)
    PcSpeakerTone(0);
  else
    bell_rung_ = false;
}

}  // namespace ks::ui
