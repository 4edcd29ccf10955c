/*
 * Moves short texts between this program and its companion through two fixed slots of the
 * SIM_ZELKOR block. Each side writes one slot and reads the other. The slot helpers work on a raw
 * span and never touch bytes outside it. The TSIM_ZELKOR methods wrap each access in the block's
 * mutex and poll with Idle(1) until a text appears or the wait runs out. A slot's full flag is set
 * after its text and cleared on taking, so a sender can tell whether its previous text was read.
 */
#include "ipc/command_channel.hpp"

#include <algorithm>

namespace ks {
namespace command_channel {
namespace {

bool SlotInside(std::span<const std::uint8_t> block, std::size_t slot) {
  // Subtracting instead of adding avoids overflow of slot + kSlotSize. With 244 bytes, slot 122
  // fits (244 - 122 = 122) and slot 123 does not.
  return slot <= block.size() && block.size() - slot >= kSlotSize;
}

std::string Cut(std::string_view text, std::size_t max) {
  return std::string(text.substr(0, std::min(text.size(), max)));
}

}  // namespace

void WriteSlot(std::span<std::uint8_t> block, std::size_t slot, std::string_view text) {
  if (!SlotInside(block, slot)) return;
  const std::size_t n = std::min(text.size(), kMaxText);
  block[slot] = static_cast<std::uint8_t>(n);
  std::copy_n(text.begin(), n, block.begin() + static_cast<std::ptrdiff_t>(slot + 1));
  // The flag is written last, after the length and the text.
  block[slot + kFullFlag] = 1;
}

bool PeekSlot(std::span<const std::uint8_t> block, std::size_t slot, std::string& text) {
  text.clear();
  if (!SlotInside(block, slot) || block[slot + kFullFlag] == 0) return false;
  const std::size_t n = std::min<std::size_t>(block[slot], kMaxText);
  text.assign(reinterpret_cast<const char*>(block.data() + slot + 1), n);
  return true;
}

bool TakeSlot(std::span<std::uint8_t> block, std::size_t slot, std::string& text) {
  if (!PeekSlot(block, slot, text)) return false;
  block[slot] = 0;
  block[slot + kFullFlag] = 0;
  return true;
}

}  // namespace command_channel

using namespace command_channel;

TSIM_ZELKOR::TSIM_ZELKOR(SharedBlockFactory& factory, int side, Clock& clock, bool clear_send_slot)
    : TSharedMem(factory, kName, kBlockSize), side_(side), clock_(clock) {
  // The own send slot starts empty.
  if (clear_send_slot && Lock(kLockTimeoutMs)) {
    // The send slot is cleared only when the lock is taken. On a time-out an old text stays in
    // place.
    Data()[SendSlot(side_)] = 0;
    Data()[SendSlot(side_) + kFullFlag] = 0;
    Unlock();
  }
}

bool TSIM_ZELKOR::Send(std::string_view text) {
  if (!Lock(kLockTimeoutMs)) {
    last_sent_.clear();
    return false;
  }
  WriteSlot(Data(), SendSlot(side_), text);
  last_sent_ = Cut(text, kLastTextMax);
  Unlock();
  return true;
}

SendResult TSIM_ZELKOR::SendWhenTaken(std::string_view text, std::uint32_t wait_ms) {
  const std::uint32_t start = clock_.Ticks();
  for (;;) {
    if (!Lock(kLockTimeoutMs)) {
      last_sent_.clear();
      return SendResult::kLockFailed;
    }
    const bool unread = Data()[SendSlot(side_) + kFullFlag] != 0;
    // Once wait_ms has passed, the unread text is overwritten anyway and kOverwrote is reported.
    if (!unread || TicksSince(start, clock_.Ticks()) >= wait_ms) {
      WriteSlot(Data(), SendSlot(side_), text);
      last_sent_ = Cut(text, kLastTextMax);
      Unlock();
      return unread ? SendResult::kOverwrote : SendResult::kSent;
    }
    Unlock();
    clock_.Idle(1);
  }
}

bool TSIM_ZELKOR::DiscardReceived(std::string& text) {
  text.clear();
  if (!Lock(kLockTimeoutMs)) return false;
  const bool got = TakeSlot(Data(), ReceiveSlot(side_), text);
  Unlock();
  return got;
}

bool TSIM_ZELKOR::Receive(std::uint32_t timeout_ms, std::string& text, std::string* dropped) {
  const std::uint32_t start = clock_.Ticks();
  for (;;) {
    // The time limit is checked before each try, so a timeout_ms of 0 returns false without
    // looking at the slot.
    if (TicksSince(start, clock_.Ticks()) >= timeout_ms) {
      text.clear();
      last_received_.clear();
      return false;
    }
    if (Lock(kLockTimeoutMs)) {
      const bool got = TakeSlot(Data(), ReceiveSlot(side_), text);
      // The own send slot is emptied only when something was received, within the same lock.
      if (got && dropped != nullptr) TakeSlot(Data(), SendSlot(side_), *dropped);
      Unlock();
      if (got) {
        last_received_ = text;
        return true;
      }
    } else {
      // A failed lock counts as nothing received, and polling goes on until the time limit.
      text.clear();
    }
    clock_.Idle(1);
  }
}

}  // namespace ks
