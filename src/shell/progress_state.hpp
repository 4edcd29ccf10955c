#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/clock.hpp"
#include "common/progress.hpp"
#include "common/pump.hpp"
#include "common/startup_switches.hpp"
#include "shell/view.hpp"
#include "texts/text_service.hpp"

namespace ks {

// The progress window as the core sees it.
class ProgressView {
 public:
  virtual ~ProgressView() = default;
  virtual void ShowWindow() = 0;  // show and activate
  virtual void HideWindow() = 0;
  virtual void SetCaption(std::string_view caption, std::string_view caption_line) = 0;
  virtual void SetLines(std::string_view first, std::string_view second) = 0;
  virtual void SetPointerLabel(int n, std::string_view text) = 0;  // n = 1..3
  virtual void SetPointerValue(int n, std::string_view text) = 0;
  virtual void SetGauge(int percent, bool show_text) = 0;
  // Cancel button caption; the button is enabled and the default.
  virtual void SetCancelButton(std::string_view caption) = 0;
  virtual void StartTimer(int interval_ms) = 0;
  virtual void StopTimer() = 0;
  virtual void EnableMainWindow(bool enabled) = 0;
  virtual void RaiseMainWindow() = 0;
  virtual std::string ApplicationTitle() const = 0;
  virtual void SetApplicationTitle(std::string_view title) = 0;
  virtual void Repaint() = 0;
};

// State and rules of the progress window and of the polling services of long
// operations. The window is a view of this object: it shows what it is told
// and reports the user's cancel and the timer ticks back.
class ProgressCore final : public ProgressService, public OperationCancel {
 public:
  static constexpr int kTimerMs = 20;
  static constexpr int kPumpEvery = 6;
  // Pending messages are processed at most this often: a load polls once per
  // record or line, millions of times, and each processEvents costs
  // microseconds even with nothing pending.
  static constexpr std::uint32_t kPumpIntervalMs = 5;
  // A download reports every packet, a thousand per second and more; the
  // pointers, the gauge and the title are redrawn at most this often (the
  // window's own timer shows the last values in between).
  static constexpr std::uint32_t kUpdateIntervalMs = kTimerMs;
  static constexpr std::size_t kMaxLabel = 38;

  // Without a clock every sixth poll processes messages; with one, every
  // sixth poll reads its coarse counter and messages are processed when at
  // least kPumpIntervalMs passed since they last were.
  ProgressCore(const TextService& texts, const Pump& pump, BoxRunner& boxes)
      : texts_(texts), pump_(pump), boxes_(boxes) {}
  ProgressCore(const TextService& texts, const Pump& pump, BoxRunner& boxes, Clock& clock)
      : texts_(texts), pump_(pump), boxes_(boxes), clock_(&clock) {}

  void SetView(ProgressView* view) { view_ = view; }
  // The 16-bit buffer organisation halves the percentage of buffer-range
  // file operations.
  void SetWordOrganisation(const std::uint8_t* currview) { currview_ = currview; }
  // CloseProgress brings the main window to the front, except when the
  // start-up switches restrict the scan to some kinds of simulator (read
  // from `switches` at each close, as forwarded command lines change them).
  void SetScanSwitches(const StartupSwitches* switches) { switches_ = switches; }

  // --- ProgressService
  ProgressPointers& Pointers() override { return p_; }
  void OpenProgress() override;
  void CloseProgress() override;
  void CloseProgressInPlace() override;
  void UpdateProgress() override;
  void ProgressMessage(std::string_view text) override;
  void SetPointerLabel(int n, std::string_view name) override;
  void PumpMessages() override {
    if (!pumping_) return;
    if (++pump_counter_ >= kPumpEvery) {
      pump_counter_ = 0;
      if (clock_ == nullptr || IntervalPassed()) pump_();
    }
  }
  bool PollCancel() override {
    PumpMessages();
    return break_;
  }
  bool TakeCancel() override {
    const bool b = break_;
    break_ = held_;
    return b;
  }
  void EnableMessagePump(bool on) override { pumping_ = on; }

  // --- events of the window
  // Cancel button, or Enter, Escape or Space in the window.
  void UserChcePrerusitCinnost();
  // While held, the running operation is cancelled as by the Cancel button
  // and every operation that starts is cancelled at once: the program is
  // closing and waits for the operation to end.
  void HoldCancel(bool on) override;
  bool CancelHeld() const { return held_; }
  // The window asks whether it may close: only through CloseProgress.
  bool CanClose() const { return close_allowed_; }
  void TimerTick() { ShowPointers(); }

  // --- what the window shows (for tests and the window)
  bool Visible() const { return visible_; }
  bool OperationBreak() const { return break_; }
  const std::string& FirstLine() const { return first_line_; }
  int Gauge() const { return gauge_; }
  bool GaugeText() const { return gauge_text_; }
  std::string PointerLabel(int n) const;
  const std::string& PointerValue(int n) const { return shown_[n - 1]; }

 private:
  void OnShow();
  void Close(bool raise_main);
  void OnClose();
  void ShowPointers();
  void SetGauge(int percent, bool text);
  bool UpdateDue() {
    if (clock_ == nullptr) return true;
    const std::uint32_t now = clock_->Ticks();
    if (updated_ && TicksSince(last_update_, now) < kUpdateIntervalMs) return false;
    updated_ = true;
    last_update_ = now;
    return true;
  }
  bool IntervalPassed() {
    const std::uint32_t now = clock_->CoarseTicks();
    if (pumped_ && TicksSince(last_pump_, now) < kPumpIntervalMs) return false;
    pumped_ = true;
    last_pump_ = now;
    return true;
  }

  const TextService& texts_;
  const Pump& pump_;
  BoxRunner& boxes_;
  Clock* clock_ = nullptr;
  ProgressView* view_ = nullptr;
  const std::uint8_t* currview_ = nullptr;
  const StartupSwitches* switches_ = nullptr;

  ProgressPointers p_;
  bool break_ = false;
  bool held_ = false;
  int pump_counter_ = 0;
  bool pumped_ = false;          // messages were processed at last_pump_
  std::uint32_t last_pump_ = 0;  // clock ticks
  bool updated_ = false;         // UpdateProgress showed the pointers at last_update_
  std::uint32_t last_update_ = 0;
  bool pumping_ = true;
  bool visible_ = false;
  bool close_allowed_ = true;
  std::string overrides_[3];
  bool override_set_[3] = {false, false, false};
  std::string shown_[3];
  bool shown_valid_[3] = {false, false, false};
  std::string first_line_;
  std::string saved_title_;
  int gauge_ = 0;
  bool gauge_text_ = false;
};

}  // namespace ks
