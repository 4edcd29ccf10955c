/*
 * Shows the program's message window and plays its event sounds. ShowMessageWindow fills a request
 * with the texts, translated button captions and an optional picture, and turns the window's
 * answer into 1 (Yes), 0 (No) or -1. AskContinue and Inform wrap it, while ErrorBox uses a plain
 * message box instead. EventSound picks beeps or tone sequences by the sound option, and every
 * tone and gap is timed through Pause.
 */
#include "shell/message_services.hpp"

#include "common/wait.hpp"
#include "shell/picture_file.hpp"

namespace ks {

int MessageServices::ShowMessageWindow(std::string_view caption, std::string_view message,
                                       std::string_view picture, std::string_view question) {
  MessageWindowRequest r;
  r.caption = caption;
  r.message = message;
  r.question = question;
  // A picture is read only when both a picture name and a picture file are set; if ReadPicture
  // yields nothing, the window shows no picture.
  if (!picture.empty() && !picture_file_.empty()) {
    if (auto lines = ReadPicture(picture_file_, picture)) r.picture = std::move(*lines);
  }
  r.yes_no = !question.empty();
  r.yes = texts_.Translate("&Yes");
  r.no = texts_.Translate("&No");
  r.ok = texts_.Translate("OK");
  // No warning sound plays while a progress display is visible.
  r.under_progress = progress_ != nullptr && progress_->Visible();
  if (!r.under_progress) EventSound(kSoundWarning);
  const int result = window_.Run(r);
  // Without a question, every answer maps to -1.
  if (result == 1 && r.yes_no) return 1;
  if (result == 0 && r.yes_no) return 0;
  return -1;
}

std::string MessageServices::AskContinue(std::string_view text) {
  return ShowMessageWindow(texts_.Translate("Continue?"), "", "", text) == 1 ? "Y" : "N";
}

std::string MessageServices::Inform(std::string_view text) {
  std::string caption = texts_.Translate("Continue?");
  // Drops the translation's last character, so "Continue?" becomes the caption "Continue".
  if (!caption.empty()) caption.pop_back();
  ShowMessageWindow(caption, text, "", "");
  return "Y";
}

void MessageServices::ErrorBox(std::string_view caption, std::string_view text, bool log) {
  EventSound(kSoundWarning);
  if (log && log_ != nullptr && !text.empty()) log_->LogLine(text, true, false, true);
  boxes_.MessageBox(BoxIcon::Error, caption, text, BoxButtons::Ok);
}

void MessageServices::Tone(int hz, int ms) {
  sound_.ToneOn(hz);
  Pause(ms);
  sound_.ToneOff();
}

void MessageServices::Pause(int ms) {
  WaitMs(clock_, pump_, static_cast<std::uint32_t>(ms));
}

void MessageServices::EventSound(int kind) {
  if (kind < 0 || kind > 4) return;
  // With no option set, option 0 applies.
  const int option = sound_option_ != nullptr ? *sound_option_ : 0;
  switch (option) {
    case 0:
      sound_.Beep(kind);
      Pause(nt_family_ ? 200 : 125);
      return;
    case 1:
      Pause(55);
      switch (kind) {
        // Option 1, done: after the 55 ms lead, two 50 ms tones at 1000 Hz each followed by 50 ms
        // of silence, then 220 ms at 3000 Hz, about 475 ms in all.
        case kSoundDone:
          for (int i = 0; i < 2; ++i) {
            Tone(1000, 50);
            Pause(50);
          }
          Tone(3000, 220);
          return;
        case kSoundError:
          for (int i = 0; i < 3; ++i) {
            Tone(900, 40);
            Pause(30);
          }
          Tone(225, 200);
          return;
        case kSoundWarning:
          Tone(1000, 30);
          Tone(2000, 30);
          Tone(4000, 30);
          return;
        default:  // information and question
          for (int i = 0; i < 4; ++i) {
            Tone(2000, 20);
            Pause(40);
          }
          return;
      }
    case 2:
      Pause(55);
      switch (kind) {
        case kSoundDone: Tone(1000, 50); return;
        case kSoundError: Tone(4000, 50); return;
        case kSoundWarning: Tone(4000, 40); return;
        default:
          Tone(2000, 20);
          Pause(40);
          return;
      }
    default: return;  // 3: none
  }
}

}  // namespace ks
