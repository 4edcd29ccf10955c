#pragma once

#include "shell/message_services.hpp"

namespace ks::ui {

// Event sounds on the desktop: the desktop bell for the desktop option; PC
// speaker tones where the console speaker can be reached, else the bell for
// each tone.
class DesktopSound final : public SoundPlayer {
 public:
  // Starts a tone of `hz` on the PC speaker (0 stops it); false when the
  // speaker cannot be reached.
  using SpeakerTone = bool (*)(int hz);
  explicit DesktopSound(SpeakerTone tone) : tone_(tone) {}

  void Beep(int kind) override;
  void ToneOn(int hz) override;
  void ToneOff() override;

 private:
  SpeakerTone tone_;
  bool speaker_failed_ = false;
  bool bell_rung_ = false;
};

}  // namespace ks::ui
