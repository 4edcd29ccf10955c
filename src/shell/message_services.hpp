#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/clock.hpp"
#include "common/progress.hpp"
#include "common/pump.hpp"
#include "common/sinks.hpp"
#include "shell/progress_state.hpp"
#include "shell/view.hpp"
#include "texts/text_service.hpp"

namespace ks {

// What the message window is asked to show.
struct MessageWindowRequest {
  std::string caption, message, question;
  std::vector<std::string> picture;  // empty: no picture
  bool yes_no = false;               // Yes/No buttons (else one OK button)
  std::string yes, no, ok;           // button captions
  bool under_progress = false;       // place it under the visible progress window
};

// Shows the message window modally: 1 Yes, 0 No, -1 OK or Cancel.
class MessageWindowRunner {
 public:
  virtual ~MessageWindowRunner() = default;
  virtual int Run(const MessageWindowRequest& request) = 0;
};

// How sounds are made on this system.
class SoundPlayer {
 public:
  virtual ~SoundPlayer() = default;
  // The desktop's sound of a notice kind (0 done … 4 question).
  virtual void Beep(int kind) = 0;
  // A tone of `hz` until ToneOff.
  virtual void ToneOn(int hz) = 0;
  virtual void ToneOff() = 0;
};

// The message window, event sounds and error boxes of the program.
class MessageServices final : public DialogService, public MessageSink {
 public:
  MessageServices(const TextService& texts, MessageWindowRunner& window, BoxRunner& boxes,
                  SoundPlayer& sound, Clock& clock, const Pump& pump)
      : texts_(texts), window_(window), boxes_(boxes), sound_(sound), clock_(clock), pump_(pump) {}

  void SetPictureFile(std::string path) { picture_file_ = std::move(path); }
  void SetProgress(const ProgressCore* progress) { progress_ = progress; }
  // The sound option (0 desktop, 1 PC speaker long, 2 short, 3 none).
  void SetSoundOption(const int* option) { sound_option_ = option; }
  void SetNtFamily(bool nt) { nt_family_ = nt; }
  // Error boxes are also written to this log when their log flag is set.
  void SetLog(LogSink* log) { log_ = log; }

  // --- DialogService
  int ShowMessageWindow(std::string_view caption, std::string_view message,
                        std::string_view picture, std::string_view question) override;
  std::string AskContinue(std::string_view text) override;
  std::string Inform(std::string_view text) override;
  void EventSound(int kind) override;

  // --- MessageSink
  void ErrorBox(std::string_view caption, std::string_view text, bool log = true) override;

 private:
  void Tone(int hz, int ms);
  void Pause(int ms);

  const TextService& texts_;
  MessageWindowRunner& window_;
  BoxRunner& boxes_;
  SoundPlayer& sound_;
  Clock& clock_;
  const Pump& pump_;
  std::string picture_file_;
  const ProgressCore* progress_ = nullptr;
  const int* sound_option_ = nullptr;
  bool nt_family_ = true;
  LogSink* log_ = nullptr;
};

}  // namespace ks
