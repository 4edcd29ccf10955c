/*
 * Keeps the progress window's state and decides what it shows. OpenProgress and the Close pair
 * bracket an operation. In between, UpdateProgress and TimerTick call ShowPointers, which redraws
 * changed pointer values and takes the gauge from the file, buffer or device range. The held flag
 * is copied into the cancel flags at each open.
 */
#include "shell/progress_state.hpp"

#include <cmath>
#include <cstdio>

#include "buffer/buffer_state.hpp"

namespace ks {
namespace {

// Shows the low 32 bits with at least six hex digits: 0x1234 gives "001234", 0x12345678 gives
// "12345678".
std::string Hex6(std::int64_t v) {
  char s[24];
  std::snprintf(s, sizeof s, "%.6llx",
                static_cast<unsigned long long>(static_cast<std::uint32_t>(v)));
  return s;
}

int Percent(double part, double whole, double scale) {
  // Rounded and clamped to 0..100: a part of 0x800 out of 0x1000 at scale 50 gives 25.
  const long v = std::lround(part / whole * scale);
  return v < 0 ? 0 : v > 100 ? 100 : static_cast<int>(v);
}

constexpr const char* kDefaultLabels[3] = {"Device pointer", "Buffer pointer", "File pointer"};

}  // namespace

std::string ProgressCore::PointerLabel(int n) const {
  if (n < 1 || n > 3) return {};
  return override_set_[n - 1] ? overrides_[n - 1] : texts_.Translate(kDefaultLabels[n - 1]);
}

void ProgressCore::OpenProgress() {
  if (view_ != nullptr) {
    view_->EnableMainWindow(false);
    const std::string info = texts_.Translate("Info");
    view_->SetCaption(info, " " + info);
  }
  // Clearing updated_ makes the next UpdateProgress draw at once instead of waiting out the
  // interval.
  close_allowed_ = false;
  updated_ = false;
  if (!visible_) {
    visible_ = true;
    if (view_ != nullptr) view_->ShowWindow();
    OnShow();
  }
  ShowPointers();
  // A held cancel makes the new operation start already cancelled.
  p_.cancel = held_;
  break_ = held_;
  for (int n = 1; n <= 3; ++n)
    if (view_ != nullptr) view_->SetPointerLabel(n, PointerLabel(n));
  SetGauge(0, false);
}

void ProgressCore::OnShow() {
  // Invalidating the cache forces all three pointer values to be drawn on a freshly shown window.
  for (bool& v : shown_valid_) v = false;
  break_ = held_;
  if (view_ != nullptr) {
    saved_title_ = view_->ApplicationTitle();
    view_->SetCancelButton(texts_.Translate("Cancel"));
    view_->StartTimer(kTimerMs);
  }
  SetGauge(0, false);
}

void ProgressCore::CloseProgress() {
  Close(true);
}

void ProgressCore::CloseProgressInPlace() {
  Close(false);
}

void ProgressCore::Close(bool raise_main) {
  // This is set before hiding, so the window's CanClose check accepts this close.
  close_allowed_ = true;
  if (visible_) {
    OnClose();
    visible_ = false;
    if (view_ != nullptr) view_->HideWindow();
  }
  first_line_.clear();
  if (view_ != nullptr) {
    view_->SetLines("", "");
    view_->EnableMainWindow(true);
    // The main window is raised only when there are no switches or when they allow every scan
    // kind.
    if (raise_main && (switches_ == nullptr || switches_->AllScanKinds())) view_->RaiseMainWindow();
  }
}

void ProgressCore::OnClose() {
  if (view_ != nullptr) {
    view_->StopTimer();
    view_->SetApplicationTitle(saved_title_);
  }
  // A device operation that closes without device_ok is reported as stopped by the user and marked
  // cancelled.
  if (!p_.file_operation && !p_.device_ok) {
    boxes_.MessageBox(BoxIcon::Information, texts_.Translate("Interupted"),
                      texts_.Translate("Process stopped by user."), BoxButtons::Ok);
    p_.cancel = true;
  }
}

void ProgressCore::UpdateProgress() {
  // While the window is visible, redraws are throttled by the clock; a hidden window draws nothing
  // and pumps nothing.
  if (visible_ && !UpdateDue()) return;
  ShowPointers();
  if (visible_) pump_();
}

void ProgressCore::ProgressMessage(std::string_view text) {
  first_line_ = text;
  if (view_ != nullptr) {
    view_->SetLines(first_line_, " ");
    view_->Repaint();
  }
}

void ProgressCore::SetPointerLabel(int n, std::string_view name) {
  if (n < 1 || n > 3) return;
  // An empty name, or one longer than kMaxLabel characters, drops the override and brings back the
  // default label.
  const bool set = !name.empty() && name.size() <= kMaxLabel;
  override_set_[n - 1] = set;
  overrides_[n - 1] = set ? std::string(name) : std::string();
  if (view_ != nullptr && visible_) view_->SetPointerLabel(n, PointerLabel(n));
}

void ProgressCore::UserChcePrerusitCinnost() {
  first_line_ = texts_.Translate("Access canceled by user");
  if (view_ != nullptr) view_->SetLines(first_line_, " ");
  p_.cancel = true;
  break_ = true;
  // The window is asked to close but stays until CloseProgress allows it.
}

void ProgressCore::HoldCancel(bool on) {
  held_ = on;
  // Releasing clears both flags, including a cancel the user gave in the meantime.
  if (!on) {
    p_.cancel = false;
    break_ = false;
    return;
  }
  if (visible_) {
    UserChcePrerusitCinnost();
  } else {
    p_.cancel = true;
    break_ = true;
  }
}

void ProgressCore::SetGauge(int percent, bool text) {
  gauge_ = percent;
  gauge_text_ = text;
  if (view_ != nullptr) view_->SetGauge(percent, text);
}

void ProgressCore::ShowPointers() {
  if (!visible_) return;
  const std::int64_t values[3] = {p_.device, p_.buffer, p_.file};
  for (int i = 0; i < 3; ++i) {
    std::string text = Hex6(values[i]);
    if (shown_valid_[i] && shown_[i] == text) continue;
    shown_[i] = std::move(text);
    shown_valid_[i] = true;
    if (view_ != nullptr) view_->SetPointerValue(i + 1, shown_[i]);
  }

  if (p_.file_operation && p_.reload) {
    int percent = gauge_;
    if (p_.file_size != 0)
      percent = Percent(static_cast<double>(p_.file), static_cast<double>(p_.file_size), 100);
    // Reaching the end forces 100, which also covers a file size of zero.
    if (p_.file == p_.file_size) percent = 100;
    SetGauge(percent, true);
  } else if (p_.file_operation) {
    int percent = gauge_;
    if (p_.buffer_end != p_.buffer_start) {
      // Example: buffer 0x800 in a range from 0 to 0x1000 shows 50, or 25 with the 16-bit
      // organisation.
      const bool words = currview_ != nullptr && *currview_ == kViewX16;
      percent = Percent(static_cast<double>(p_.buffer) - p_.buffer_start,
                        static_cast<double>(p_.buffer_end) - p_.buffer_start, words ? 50 : 100);
    }
    if (p_.buffer == p_.buffer_end) percent = 100;
    SetGauge(percent, true);
  } else if (p_.device != p_.device_start) {
    int percent = gauge_;
    if (p_.device_start < p_.device_end)
      percent = Percent(static_cast<double>(p_.device) - p_.device_start,
                        static_cast<double>(p_.device_end) - p_.device_start, 100);
    // A reversed range, or a pointer at or past the end, shows 100.
    if (p_.device_end < p_.device_start || p_.device >= p_.device_end) percent = 100;
    SetGauge(percent, true);
    if (view_ != nullptr) {
      const auto blank = first_line_.find(' ');
      // The title is the first word of the first line followed by the percent: "Reading device" at
      // 42 gives "Reading 42%".
      view_->SetApplicationTitle(first_line_.substr(0, blank) + " " + std::to_string(percent) +
                                 "%");
    }
  } else if (view_ != nullptr) {
    view_->SetApplicationTitle(saved_title_);
  }
  if (view_ != nullptr) {
    view_->Repaint();
  }
}

}  // namespace ks
