#pragma once

// The progress window as long operations see it, with a user who follows a
// script. Like the real window: the user's Cancel sets both the pointers'
// cancel flag (downloads read it) and the operation-break flag (PollCancel
// reports it, TakeCancel takes it); opening the window clears both; closing
// an open window while neither a file operation runs nor a download
// completed counts as a stop and sets the cancel flag.

#include <string>
#include <string_view>
#include <vector>

#include "common/progress.hpp"

namespace ks::test {

class ScriptedProgress final : public ProgressService {
 public:
  // --- the script (0 = never)
  int cancel_at_poll = 0;        // the user cancels at this PollCancel call
  int cancel_every_poll = 0;     // ... and at every multiple of this one
  int cancel_after_updates = 0;  // ... at this UpdateProgress call and every one after
  bool record = true;            // keep the messages and labels (off where they would only pile up)

  // --- what the operation did
  ProgressPointers pointers;
  std::vector<std::string> messages;  // ProgressMessage texts
  std::vector<std::string> labels;    // SetPointerLabel as "n:name"
  int opened = 0, closed = 0, updates = 0, polls = 0;
  int closed_in_place = 0;  // closes that left the main window behind

  // The Cancel button.
  void Cancel() {
    pointers.cancel = true;
    break_ = true;
  }

  bool IsOpen() const { return open_; }

  ProgressPointers& Pointers() override { return pointers; }
  void OpenProgress() override {
    ++opened;
    open_ = true;
    pointers.cancel = false;
    break_ = false;
  }
  void CloseProgress() override {
    ++closed;
    if (open_ && !pointers.file_operation && !pointers.device_ok) pointers.cancel = true;
    open_ = false;
  }
  void CloseProgressInPlace() override {
    ++closed_in_place;
    CloseProgress();
  }
  void UpdateProgress() override {
    ++updates;
    if (cancel_after_updates > 0 && updates >= cancel_after_updates) Cancel();
  }
  void ProgressMessage(std::string_view text) override {
    if (record) messages.emplace_back(text);
  }
  void SetPointerLabel(int n, std::string_view name) override {
    if (record) labels.push_back(std::to_string(n) + ":" + std::string(name));
  }
  void PumpMessages() override {}
  bool PollCancel() override {
    ++polls;
    if ((cancel_at_poll > 0 && polls == cancel_at_poll) ||
        (cancel_every_poll > 0 && polls % cancel_every_poll == 0))
      Cancel();
    return break_;
  }
  bool TakeCancel() override {
    const bool b = break_;
    break_ = false;
    return b;
  }
  void EnableMessagePump(bool) override {}

 private:
  bool open_ = false;
  bool break_ = false;
};

}  // namespace ks::test
