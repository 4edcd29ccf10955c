/*
 * Backs the Advanced options dialog. Load copies one logical simulator's EPROM size, buffer size,
 * levels, delay and reset choices into the model. The setters and CheckWindow keep the three
 * window values inside limits derived from those two sizes, and Apply writes the edits back. The
 * free functions serve the delay list and the Select EPROM dialog from the EPROM catalogue.
 */
#include "sim/address_window.hpp"

#include <algorithm>

#include "sim/eprom_catalogue.hpp"

namespace ks {
namespace {

// A negative maximum counts as 0, so with an EPROM size of 0 every value clamps to 0. The 64-bit
// argument lets out-of-range input clamp instead of wrapping.
std::int32_t Clamp(std::int64_t v, std::int32_t max) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, std::max<std::int32_t>(max, 0)));
}

}  // namespace

// CheckWindow is not run here, so a stored DevEnd below DevStart stays until the dialog checks the
// window.
void AdvancedOptionsModel::Load(const logsimtype& lsim, bool first_gen) {
  first_gen_ = first_gen;
  dev_size_ = EpromSize(lsim.EpromType);
  buf_size_ = lsim.BufSize;
  oe = lsim.OELevel;
  ce = lsim.CELevel;
  delay_index = DelayIndex(lsim.ResetDelay);
  // Limits first, then the values, which they clamp.
  SetBufStart(lsim.BufStart);
  SetDevEnd(lsim.DevEnd);
  SetDevStart(lsim.DevStart);
  reset_before = EncodeResetChoice(lsim.ResetBeforeEnabled, lsim.ResetBeforeOn);
  reset_after = EncodeResetChoice(lsim.ResetAfterEnabled, lsim.ResetAfterOn);
}

// Example: a 65536-byte buffer holding a 2716 (2048 bytes) allows BufStart up to 63488. A buffer
// smaller than the EPROM allows only 0.
std::int32_t AdvancedOptionsModel::BufStartMax() const {
  return std::max(buf_size_ - dev_size_, 0);
}
std::int32_t AdvancedOptionsModel::DevStartMax() const {
  return std::max(dev_size_ - 64, 0);
}
std::int32_t AdvancedOptionsModel::DevEndMax() const {
  return std::max(dev_size_ - 1, 0);
}

void AdvancedOptionsModel::SetBufStart(std::int64_t v) {
  buf_start_ = Clamp(v, BufStartMax());
}
void AdvancedOptionsModel::SetDevStart(std::int64_t v) {
  dev_start_ = Clamp(v, DevStartMax());
}
void AdvancedOptionsModel::SetDevEnd(std::int64_t v) {
  dev_end_ = Clamp(v, DevEndMax());
}

// Returns true only when DevEnd had to be raised: DevStart 100 and DevEnd 50 give DevEnd 100 and
// true.
bool AdvancedOptionsModel::CheckWindow() {
  if (dev_end_ >= dev_start_) return false;
  dev_end_ = dev_start_;
  return true;
}

void AdvancedOptionsModel::SetDefaults() {
  buf_start_ = 0;
  dev_start_ = 0;
  dev_end_ = DevEndMax();
}

void AdvancedOptionsModel::Apply(logsimtype& lsim) const {
  // For first-generation units the record's OE and CE levels are left as they were.
  if (!first_gen_) {
    lsim.OELevel = oe;
    lsim.CELevel = ce;
  }
  const int index = std::clamp(delay_index, 0, static_cast<int>(kResetDelays.size()) - 1);
  lsim.ResetDelay = kResetDelays[static_cast<std::size_t>(index)];
  lsim.BufStart = buf_start_;
  lsim.DevStart = dev_start_;
  lsim.DevEnd = dev_end_;
  DecodeResetChoice(reset_before, lsim.ResetBeforeEnabled, lsim.ResetBeforeOn);
  DecodeResetChoice(reset_after, lsim.ResetAfterEnabled, lsim.ResetAfterOn);
}

int DelayIndex(std::int32_t ms) {
  for (std::size_t i = 0; i < kResetDelays.size(); ++i)
    if (kResetDelays[i] == ms) return static_cast<int>(i);
  return 2;
}

const std::vector<std::string>& DelayTexts() {
  static const std::vector<std::string> texts{"1 ms", "10 ms", "100 ms", "500 ms",
                                              "1 s",  "2 s",   "5 s",    "10 s"};
  return texts;
}

std::vector<int> SelectableEproms(std::int32_t memory) {
  int last = TypeToPosition(kEprom27512);
  // With exactly 65536 bytes the list ends at the 27512. 100000 bytes adds the 27010, 27100 and
  // 27020, in that order.
  if (memory > 262144)
    last = TypeToPosition(kEprom27040);
  else if (memory > 65536)
    last = TypeToPosition(7);  // 27020
  std::vector<int> codes;
  for (int p = 0; p <= last; ++p) codes.push_back(PositionToType(p));
  return codes;
}

void ApplyEpromChoice(logsimtype& lsim, int code) {
  if (!ValidEpromCode(code)) return;
  SetEpromType(lsim, static_cast<std::uint8_t>(code));
  lsim.DevStart = 0;
  lsim.DevEnd = EpromSize(code) - 1;
}

}  // namespace ks
