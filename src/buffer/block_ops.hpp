#pragma once

#include <cstdint>

#include "buffer/buffer_state.hpp"
#include "buffer/word_pole.hpp"
#include "common/progress.hpp"
#include "common/sinks.hpp"
#include "texts/text_service.hpp"

namespace ks {

// The refusal of a copy or move.
inline constexpr const char* kAddressesOutOfRange = "Addresses out of range ( press any key... )";
inline constexpr const char* kAskRandomFill = "Are you sure to fill buffer with random data?";

// The buffer commands that change many bytes at once, over the current
// buffer. Addresses are byte addresses unless a name says elements.
class BlockOperations {
 public:
  BlockOperations(BufferState& buffer, DialogService& dialogs, MessageSink& messages,
                  const TextService& texts)
      : buffer_(buffer), dialogs_(dialogs), messages_(messages), texts_(texts) {}

  // Element addresses start..end of the current view receive the pattern's
  // elements in turn (the last repetition cut short). An empty pattern
  // writes nothing. False after a buffer error (reported).
  bool FillBlock(std::int32_t start, std::int32_t end, const TWordPoleData& pattern);
  // Copies [start, end] to destination; with `clear` the source bytes the
  // copy did not overwrite become `clearing`. False when refused (the user
  // was told, nothing changed).
  bool BlockMove(std::int32_t start, std::int32_t end, std::int32_t destination, bool clear,
                 std::uint8_t clearing = static_cast<std::uint8_t>(BufferState::BLANKCONST));
  // Exchanges the bytes of every 16-bit word from the even address at or
  // below start through the word holding end.
  void BlockSwap(std::int32_t start, std::int32_t end);
  // The whole allocated buffer set to v (a word under x16, its low byte
  // otherwise). False after a buffer error (reported).
  bool WholeBufferFill(std::uint16_t v);
  // Asks first; false when declined.
  bool RandomFill();

 private:
  // Writes `count` bytes of `value` from `addr` through the byte slot.
  void WriteRun(std::int32_t addr, std::int64_t count, std::uint8_t value);

  BufferState& buffer_;
  DialogService& dialogs_;
  MessageSink& messages_;
  const TextService& texts_;
};

// Element range of a dialog converted to byte addresses.
struct ByteRange {
  std::int32_t first, last;
};
ByteRange ElementsToBytes(std::uint8_t view, std::int32_t start, std::int32_t end);

// What the fill, copy/move/swap and erase dialogs decide, without a window.
enum class BlockDialogKind { Fill, Copy, Move, Swap };

class BlockDialogModel {
 public:
  explicit BlockDialogModel(BlockDialogKind kind) : kind_(kind) {}
  BlockDialogKind Kind() const { return kind_; }

  // At every opening: limits and starting values from the current buffer.
  void Open(const BufferState& buffer);
  // Largest element address the fields accept (-1: none, the buffer is empty).
  std::int32_t MaxAddress() const { return max_; }
  TTypPola PatternType() const { return type_; }
  bool HasDestination() const {
    return kind_ == BlockDialogKind::Copy || kind_ == BlockDialogKind::Move;
  }

  std::int32_t start = 0, end = 0, destination = 0;
  TWordPoleData pattern;

  // "OK": false when the dialog must stay open (end below start: the
  // warning sound is given).
  bool Accept(DialogService& dialogs);
  // Runs the operation after an accepted "OK".
  bool Run(BlockOperations& ops, const BufferState& buffer) const;

 private:
  BlockDialogKind kind_;
  std::int32_t max_ = -1;
  std::uint8_t view_ = kViewX8;
  TTypPola type_ = TTypPola::TypBajt;
};

class EraseDialogModel {
 public:
  void Open(const BufferState& buffer);
  int Digits() const { return digits_; }
  std::uint16_t value = 0xFFFF;
  bool Run(BlockOperations& ops) const { return ops.WholeBufferFill(value); }

 private:
  int digits_ = 2;
};

}  // namespace ks
