#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/sim_records.hpp"

namespace ks {

// One range of a range bar: [begin, end] of a whole `size`.
struct BarRange {
  std::int32_t begin = 0, end = -1;
  bool operator==(const BarRange&) const = default;
};

// What the "Advanced options" dialog edits of one logical simulator, with
// the limits it keeps: BufStart in 0 .. BufSize - DevSize, DevStart in
// 0 .. DevSize - 64, DevEnd in 0 .. DevSize - 1 and not below DevStart
// (DevSize = the EPROM's size in device words). Every value set is clamped
// to its limits; the window check raises DevEnd to DevStart.
class AdvancedOptionsModel {
 public:
  // `first_gen`: a first-generation unit is among the simulator's units (its
  // window and levels are then fixed).
  void Load(const logsimtype& lsim, bool first_gen);

  std::int32_t DevSize() const { return dev_size_; }
  std::int32_t BufSize() const { return buf_size_; }
  std::int32_t BufStartMax() const;
  std::int32_t DevStartMax() const;
  std::int32_t DevEndMax() const;

  std::int32_t BufStart() const { return buf_start_; }
  std::int32_t DevStart() const { return dev_start_; }
  std::int32_t DevEnd() const { return dev_end_; }
  // Clamped to 0 .. the maximum.
  void SetBufStart(std::int64_t v);
  void SetDevStart(std::int64_t v);
  void SetDevEnd(std::int64_t v);

  // The window check run when the window edits are left and on OK: when
  // DevEnd < DevStart, DevEnd := DevStart and the result is true (the
  // dialog then says "Values were adjusted.").
  bool CheckWindow();
  // "Set defaults": the whole EPROM at the start of the buffer.
  void SetDefaults();

  // The device bar (whole DevSize, the window) and the buffer bar (whole
  // BufSize, the EPROM and inside it the download range).
  BarRange DeviceRange() const { return {dev_start_, dev_end_}; }
  BarRange BufferEpromRange() const { return {buf_start_, buf_start_ + dev_size_}; }
  BarRange BufferDownloadRange() const { return {buf_start_ + dev_start_, buf_start_ + dev_end_}; }

  // The window and the chip-select levels are fixed for first-generation units.
  bool WindowEditable() const { return !first_gen_; }

  // List indexes: the delay list (1 ms .. 10 s; a value not in the list
  // shows as 100 ms), the reset choices (0 "On", 1 "Off", 2 "Don't Care").
  int delay_index = 2;
  int reset_before = 0, reset_after = 1;
  lhtype oe = lowl, ce = lowl;

  // Writes the edited fields into `lsim` (which keeps the rest).
  void Apply(logsimtype& lsim) const;

 private:
  std::int32_t dev_size_ = 0, buf_size_ = 0;
  std::int32_t buf_start_ = 0, dev_start_ = 0, dev_end_ = 0;
  bool first_gen_ = false;
};

// Index of a delay in the delay list; 2 (100 ms) for a value not in it.
int DelayIndex(std::int32_t ms);
// The delay list's texts: "1 ms" .. "10 s".
const std::vector<std::string>& DelayTexts();

// "Select EPROM": the types offered for a logical simulator whose smallest
// unit memory is `memory` bytes, as catalogue codes in size order from the
// 2716 up to the largest type that memory allows (27512 up to 64 KiB,
// 27020 up to 256 KiB, 27040 above).
std::vector<int> SelectableEproms(std::int32_t memory);
// Confirming a choice: the type, the whole EPROM as the window; the caller
// then recomputes the simulator (RecomputeLogical).
void ApplyEpromChoice(logsimtype& lsim, int code);

}  // namespace ks
