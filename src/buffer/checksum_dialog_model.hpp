#pragma once

#include <cstdint>

#include "buffer/buffer_state.hpp"
#include "buffer/checksums.hpp"
#include "common/sinks.hpp"
#include "texts/text_service.hpp"

namespace ks {

inline constexpr const char* kInsertInsideRange =
    "Address to insert checksum value must be outside checksum counting interval";

// The checksum dialog's inputs and decisions, kept from one opening to the
// next while the program runs. Addresses are byte addresses.
class ChecksumDialogModel {
 public:
  std::int32_t start = 0, end = 0, insert = 0;
  int kind = kSumByte;
  int form = kFormSum;
  int size_index = 0;  // 0 Word, 1 Byte
  // Byte lanes of the active simulator: 2 for a 16-bit, 4 for a 32-bit one,
  // 1 otherwise. With 2 or 4 the results are also given per lane.
  int lanes = 1;

  // At every opening: limits 0..CBSIZE - 1; the first opening also sets the
  // starting values. All results read 0000 and are disabled.
  void Open(const BufferState& buffer);
  std::int32_t MaxAddress() const { return max_; }
  int InsertSize() const { return size_index == 0 ? 2 : 1; }
  bool ResultsEnabled() const { return calculated_; }
  // The value shown in a result field.
  std::uint16_t Result(int k, int f) const {
    // Before a calculation every field reads 0000 (the Neg. of nothing
    // would read FFFF).
    return calculated_ ? ChecksumInForm(values_[static_cast<std::size_t>(k)], f) : 0;
  }
  std::uint16_t Selected() const { return Result(kind, form); }
  // Lanes shown per lane (0: none) and the value of kind `k`, form `f` in
  // lane `lane` (0000 before a calculation).
  int LanesShown() const { return lanes == 2 || lanes == 4 ? lanes : 0; }
  std::uint16_t LaneResult(int lane, int k, int f) const {
    if (!calculated_ || lane < 0 || static_cast<std::size_t>(lane) >= lane_values_.size()) return 0;
    return ChecksumInForm(lane_values_[static_cast<std::size_t>(lane)][static_cast<std::size_t>(k)],
                          f);
  }

  // "Calculate".
  void Calculate(BufferState& buffer);
  enum class InsertOutcome { Written, FocusInsert, Overlap };
  // "Calculate && insert": FocusInsert when the value would not fit in the
  // buffer (no message); Overlap when it would land in the counted range
  // (error box shown). Otherwise calculates and writes the selected value.
  InsertOutcome CalculateAndInsert(BufferState& buffer, MessageSink& messages,
                                   const TextService& texts);

  // Arrow keys in the kind or form list: Up/Down the previous or next kind,
  // Left/Right the previous or next form, wrapping around.
  enum class Arrow { Up, Down, Left, Right };
  void Move(Arrow arrow);

 private:
  bool opened_ = false;
  bool calculated_ = false;
  std::int32_t max_ = -1;
  ChecksumValues values_{};
  std::vector<ChecksumValues> lane_values_;
};

}  // namespace ks
