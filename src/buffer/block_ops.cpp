/*
 * Carries out the buffer commands that rewrite many bytes at once, and the dialog models that
 * choose their ranges. Each BlockOperations method does its writing inside a BusyScope, then, once
 * the cursor is back, reads buffer_.BUFFERR to pick the sound and report or refusal, and sets
 * BUFFCHANGED on success. BlockDialogModel::Open sets the limits from the buffer, Accept clamps
 * the fields into them, and Run converts x16 element addresses to byte addresses before calling
 * the operation. EraseDialogModel picks the digit count and blank value for WholeBufferFill.
 */
#include "buffer/block_ops.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

namespace ks {
namespace {

// Writes go in pieces of at most 64 KiB, so a long range never needs a buffer of its own size.
constexpr std::int32_t kPiece = 64 * 1024;

// Hourglass cursor for one scope.
class BusyScope {
 public:
  // The destructor turns the hourglass off on any exit from the scope; copying is deleted so that
  // it is never switched off twice.
  explicit BusyScope(MessageSink& m) : m_(m) { m_.BusyCursor(true); }
  ~BusyScope() { m_.BusyCursor(false); }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  MessageSink& m_;
};

}  // namespace

// Under x16, element k covers bytes 2k and 2k+1, so words 3..5 become bytes 6..11; other views
// pass through unchanged.
ByteRange ElementsToBytes(std::uint8_t view, std::int32_t start, std::int32_t end) {
  if (view == kViewX16) return {2 * start, 2 * end + 1};
  return {start, end};
}

// One piece is filled once and written repeatedly: a count of 150000 writes 65536, 65536 and 18928
// bytes at addr, addr+65536 and addr+131072; BUFFERR is not checked between pieces.
void BlockOperations::WriteRun(std::int32_t addr, std::int64_t count, std::uint8_t value) {
  if (count <= 0) return;
  std::vector<std::uint8_t> piece(static_cast<std::size_t>(std::min<std::int64_t>(count, kPiece)),
                                  value);
  for (std::int64_t done = 0; done < count; done += kPiece) {
    const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(kPiece, count - done));
    buffer_.WBUFFERBLOCK(static_cast<std::int32_t>(addr + done), piece.data(), n);
  }
}

bool BlockOperations::FillBlock(std::int32_t start, std::int32_t end,
                                const TWordPoleData& pattern) {
  // An empty pattern or a reversed range returns true with no sound and leaves BUFFCHANGED as it
  // was.
  const int n = pattern.Count;
  if (n <= 0 || end < start) return true;
  {
    BusyScope busy(messages_);
    const std::int64_t elements = std::int64_t{end} - start + 1;
    if (buffer_.CURRVIEW == kViewX16 && !buffer_.DefaultWriteSlots()) {
      // A substituted slot sees every word through the word slot.
      for (std::int64_t i = 0; i < elements; ++i)
        buffer_.WBUFFERV(static_cast<std::int32_t>(start + i), pattern.Words[i % n]);
    } else if (buffer_.CURRVIEW == kViewX16) {
      // The words as their byte pairs, low byte first, in pieces.
      const std::int32_t reps = std::max(1, kPiece / (2 * n));
      // The piece holds whole repetitions, so every piece starts again at the pattern's first
      // word: three words give reps 10922 and a 65532-byte piece.
      std::vector<std::uint8_t> piece(static_cast<std::size_t>(reps * n * 2));
      for (std::size_t i = 0; i < piece.size(); i += 2) {
        const std::uint16_t w = pattern.Words[(i / 2) % static_cast<std::size_t>(n)];
        piece[i] = static_cast<std::uint8_t>(w);
        piece[i + 1] = static_cast<std::uint8_t>(w >> 8);
      }
      const std::int64_t bytes = elements * 2;
      for (std::int64_t done = 0; done < bytes; done += static_cast<std::int64_t>(piece.size())) {
        const auto k = static_cast<std::int32_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(piece.size()), bytes - done));
        buffer_.WBUFFERBLOCK(static_cast<std::int32_t>(2 * std::int64_t{start} + done),
                             piece.data(), k);
        // Stops at the first error; the report comes after the cursor is restored.
        if (buffer_.BUFFERR != kBuffOk) break;
      }
    } else {
      // Bytes: whole repetitions of the pattern in pieces through the byte
      // slot's block function (a wrapper without one sees every byte).
      const std::int32_t reps = std::max(1, kPiece / n);
      // Only the low byte of each pattern word is used in byte views.
      std::vector<std::uint8_t> piece(static_cast<std::size_t>(reps * n));
      for (std::size_t i = 0; i < piece.size(); ++i)
        piece[i] = static_cast<std::uint8_t>(pattern.Words[i % static_cast<std::size_t>(n)]);
      for (std::int64_t done = 0; done < elements;
           done += static_cast<std::int64_t>(piece.size())) {
        const auto k = static_cast<std::int32_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(piece.size()), elements - done));
        buffer_.WBUFFERBLOCK(static_cast<std::int32_t>(start + done), piece.data(), k);
        if (buffer_.BUFFERR != kBuffOk) break;
      }
    }
  }
  if (buffer_.BUFFERR != kBuffOk) {
    dialogs_.EventSound(kSoundError);
    buffer_.REPORTBUFFERR();
    return false;
  }
  dialogs_.EventSound(kSoundInfo);
  buffer_.BUFFCHANGED = true;
  return true;
}

bool BlockOperations::BlockMove(std::int32_t start, std::int32_t end, std::int32_t destination,
                                bool clear, std::uint8_t clearing) {
  // Distance at least count means the ranges do not overlap, so the whole source is cleared.
  // Source 100..199 copied to 150 clears 100..149; copied to 50 it clears 150..199.
  const std::int32_t count = end - start + 1;
  {
    BusyScope busy(messages_);
    buffer_.COPYBUFFER(start, destination, count);
    // Nothing is cleared after a failed copy.
    if (buffer_.BUFFERR != kBuffOk) {
      // The cursor comes back before the notice.
    } else if (clear) {
      const std::int64_t distance = std::int64_t{start} - destination;
      if ((distance < 0 ? -distance : distance) >= count)
        WriteRun(start, count, clearing);
      else if (start > destination)
        WriteRun(destination + count, std::int64_t{end} - (destination + count) + 1, clearing);
      else
        WriteRun(start, std::int64_t{destination} - start, clearing);
    }
  }
  // Only a refused copy ends with the warning, the notice and false; every other outcome takes the
  // success path.
  if (buffer_.BUFFERR == kBuffCopyRefused) {
    dialogs_.EventSound(kSoundWarning);
    dialogs_.Inform(texts_.Translate(kAddressesOutOfRange));
    return false;
  }
  dialogs_.EventSound(kSoundInfo);
  buffer_.BUFFCHANGED = true;
  return true;
}

void BlockOperations::BlockSwap(std::int32_t start, std::int32_t end) {
  {
    BusyScope busy(messages_);
    // No error check follows the swap; it always counts as a change.
    buffer_.SWAPBUFFERW(start, end);
  }
  dialogs_.EventSound(kSoundInfo);
  buffer_.BUFFCHANGED = true;
}

bool BlockOperations::WholeBufferFill(std::uint16_t v) {
  {
    BusyScope busy(messages_);
    if (buffer_.CURRVIEW == kViewX16)
      buffer_.FILLBUFFERW(v);
    else
      buffer_.FILLBUFFER(static_cast<std::uint8_t>(v & 0xFF));
  }
  if (buffer_.BUFFERR != kBuffOk) {
    dialogs_.EventSound(kSoundError);
    buffer_.REPORTBUFFERR();
    return false;
  }
  dialogs_.EventSound(kSoundInfo);
  buffer_.BUFFCHANGED = true;
  return true;
}

bool BlockOperations::RandomFill() {
  // Anything but exactly "Y" cancels.
  if (dialogs_.AskContinue(texts_.Translate(kAskRandomFill)) != "Y") return false;
  {
    BusyScope busy(messages_);
    buffer_.RANDBUFFER();
  }
  buffer_.BUFFCHANGED = true;
  return true;
}

void BlockDialogModel::Open(const BufferState& buffer) {
  view_ = buffer.CURRVIEW;
  if (kind_ == BlockDialogKind::Fill) {
    // The fill offers the whole allocated buffer.
    type_ = view_ == kViewX16 ? TTypPola::TypSlovo : TTypPola::TypBajt;
    pattern = {};
    // For example, CBSIZE 524288 under x16 gives a largest word address of 262143.
    max_ = view_ == kViewX16 ? buffer.CBSIZE / 2 - 1 : buffer.CBSIZE - 1;
  } else {
    // Copy, move and swap offer the elements of the view. Before any
    // simulator is active BSIZE is 0; the allocated buffer is offered then,
    // so that the dialog never takes addresses beyond it.
    const std::int32_t whole = view_ == kViewX16 ? buffer.CBSIZE / 2 : buffer.CBSIZE;
    const std::int32_t elements = buffer.BSIZE > 0 ? std::min(buffer.BSIZE, whole) : whole;
    max_ = elements - 1;
  }
  // With no buffer, max_ is -1 and the fields start at 0..0; Run then refuses.
  const std::int32_t top = std::max(max_, 0);
  start = 0;
  end = top;
  destination = 0;
}

bool BlockDialogModel::Accept(DialogService& dialogs) {
  // Out-of-range values are clamped, not refused; destination is clamped even for fill and swap,
  // which ignore it.
  start = std::clamp(start, 0, std::max(max_, 0));
  end = std::clamp(end, 0, std::max(max_, 0));
  destination = std::clamp(destination, 0, std::max(max_, 0));
  if (end < start) {
    dialogs.EventSound(kSoundWarning);
    return false;
  }
  return true;
}

bool BlockDialogModel::Run(BlockOperations& ops, const BufferState& buffer) const {
  if (max_ < 0) return false;  // empty buffer: nothing to work on
  // Fill takes element addresses as they are, since FillBlock handles the view itself.
  if (kind_ == BlockDialogKind::Fill) return ops.FillBlock(start, end, pattern);
  const ByteRange r = ElementsToBytes(buffer.CURRVIEW, start, end);
  // The destination is doubled under x16 like the range.
  const std::int32_t dest = buffer.CURRVIEW == kViewX16 ? 2 * destination : destination;
  switch (kind_) {
    case BlockDialogKind::Copy: return ops.BlockMove(r.first, r.last, dest, false);
    case BlockDialogKind::Move: return ops.BlockMove(r.first, r.last, dest, true);
    case BlockDialogKind::Swap: ops.BlockSwap(r.first, r.last); return true;
    default: return false;
  }
}

void EraseDialogModel::Open(const BufferState& buffer) {
  // A word view edits four hex digits of the whole blank value, a byte view two digits of its low
  // byte.
  if (buffer.CURRVIEW == kViewX16) {
    digits_ = 4;
    value = BufferState::BLANKCONST;
  } else {
    digits_ = 2;
    value = BufferState::BLANKCONST & 0xFF;
  }
}

}  // namespace ks
