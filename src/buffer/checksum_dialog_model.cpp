/*
 * Keeps the checksum dialog's fields from one opening to the next, calculates the checksums over
 * [start, end] and can write the selected value back into the buffer. Open must run first at each
 * opening, because it takes max_ from the buffer size and clears the results that Result and
 * LaneResult read until Calculate runs.
 */
#include "buffer/checksum_dialog_model.hpp"

#include <algorithm>

namespace ks {

void ChecksumDialogModel::Open(const BufferState& buffer) {
  max_ = buffer.CBSIZE - 1;
  // An empty buffer leaves max_ at -1, so top is 0 and the fields clamp to 0 rather than to a
  // negative bound.
  const std::int32_t top = std::max(max_, 0);
  if (!opened_) {
    opened_ = true;
    start = 0;
    end = top;
    insert = 0;
    kind = kSumByte;
    form = kFormSum;
    size_index = 0;
  }
  start = std::clamp(start, 0, top);
  end = std::clamp(end, 0, top);
  insert = std::clamp(insert, 0, top);
  values_ = {};
  lane_values_.clear();
  calculated_ = false;
}

void ChecksumDialogModel::Calculate(BufferState& buffer) {
  if (max_ < 0) {
    values_ = {};
    lane_values_.clear();
  } else {
    // The fields never hold addresses beyond the buffer.
    start = std::clamp(start, 0, max_);
    end = std::clamp(end, 0, max_);
    lane_values_.clear();
    if (LanesShown() > 0)
      lane_values_ = ComputeLaneChecksums(buffer, start, end, lanes, &values_);
    else
      values_ = ComputeChecksums(buffer, start, end);
  }
  calculated_ = true;
}

ChecksumDialogModel::InsertOutcome ChecksumDialogModel::CalculateAndInsert(
    BufferState& buffer, MessageSink& messages, const TextService& texts) {
  const int size = InsertSize();
  // The value's last byte is insert + size - 1, worked out in 64 bits so that an insert near the
  // int32 limit cannot overflow. With CBSIZE 0x100, a word at 0xFF would need byte 0x100, so the
  // insert field gets the focus.
  if (std::int64_t{insert} + size - 1 > std::int64_t{buffer.CBSIZE} - 1 || insert < 0)
    return InsertOutcome::FocusInsert;
  // Any byte of the value inside [start, end] counts as an overlap: a word at start - 1 puts its
  // second byte on start.
  if (std::int64_t{insert} >= std::int64_t{start} - (size - 1) && insert <= end) {
    messages.ErrorBox(texts.Translate("Error"), texts.Translate(kInsertInsideRange));
    return InsertOutcome::Overlap;
  }
  messages.BusyCursor(true);
  Calculate(buffer);
  messages.BusyCursor(false);
  const std::uint16_t v = Selected();
  if (size == 1)
    buffer.WBUFFER(insert, static_cast<std::uint8_t>(v));
  else
    buffer.WBUFFERW(insert, v);
  return InsertOutcome::Written;
}

void ChecksumDialogModel::Move(Arrow arrow) {
  switch (arrow) {
    case Arrow::Up: kind = (kind + kChecksumKinds - 1) % kChecksumKinds; break;
    case Arrow::Down: kind = (kind + 1) % kChecksumKinds; break;
    case Arrow::Left: form = (form + kChecksumForms - 1) % kChecksumForms; break;
    case Arrow::Right: form = (form + 1) % kChecksumForms; break;
  }
}

}  // namespace ks
