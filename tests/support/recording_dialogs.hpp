#pragma once

// Questions and notices, recorded, with scripted answers: the message window
// answers from a queue, then with a default; the Continue question with a
// default. `on_sound` sees every event sound as it happens (a trace of the
// calls in order); `print` echoes what a window or notice shows to stderr,
// for programs that have no one to read it back.

#include <cstdio>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/progress.hpp"

namespace ks::test {

struct ShownWindow {
  std::string caption, message, picture, question;
};

class RecordingDialogs final : public DialogService {
 public:
  // --- the answers
  std::deque<int> window_answers;  // ShowMessageWindow results to give first ...
  int window_answer = -1;          // ... then this one (-1: OK or closed)
  std::string continue_answer = "N";
  std::function<void(int kind)> on_sound;
  bool print = false;

  // --- what was shown
  std::vector<ShownWindow> windows;
  std::vector<std::string> asked;    // AskContinue texts
  std::vector<std::string> informs;  // Inform texts
  std::vector<std::string> shown;    // every window message and notice text, in order
  std::vector<int> sounds;

  int ShowMessageWindow(std::string_view caption, std::string_view message,
                        std::string_view picture, std::string_view question) override {
    windows.push_back(
        {std::string(caption), std::string(message), std::string(picture), std::string(question)});
    Show("message", message);
    if (window_answers.empty()) return window_answer;
    const int a = window_answers.front();
    window_answers.pop_front();
    return a;
  }
  std::string AskContinue(std::string_view text) override {
    asked.emplace_back(text);
    Show("continue", text);
    return continue_answer;
  }
  std::string Inform(std::string_view text) override {
    informs.emplace_back(text);
    Show("inform", text);
    return "Y";
  }
  void EventSound(int kind) override {
    sounds.push_back(kind);
    if (on_sound) on_sound(kind);
  }

 private:
  void Show(const char* what, std::string_view text) {
    shown.emplace_back(text);
    if (print) std::fprintf(stderr, "%s: %.*s\n", what, static_cast<int>(text.size()), text.data());
  }
};

}  // namespace ks::test
