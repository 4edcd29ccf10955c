#pragma once

#include "shell/message_services.hpp"

namespace ks::ui {

// Event sounds on the desktop: the desktop bell for the desktop option; PC
// speaker tones where the console speaker can be reached, else the bell for
// each tone.
class DesktopSound final : public SoundPlayer {
 public:
  void Beep(int kind) override;
  void ToneOn(int hz) override;
  void ToneOff() override;

 private:
  bool speaker_failed_ = false;
  bool bell_rung_ = false;
};

}  // namespace ks::ui
