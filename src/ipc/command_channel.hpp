#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/clock.hpp"
#include "ipc/shared_mem.hpp"

namespace ks {

// Layout of the companion's command channel "SIM_ZELKOR": two slots of 122
// bytes, each a length byte, 120 text bytes and a full flag.
namespace command_channel {
inline constexpr const char* kName = "SIM_ZELKOR";
inline constexpr std::size_t kBlockSize = 244;
inline constexpr std::size_t kSlotSize = 122;
inline constexpr std::size_t kMaxText = 120;
inline constexpr std::size_t kFullFlag = 121;
inline constexpr std::uint32_t kLockTimeoutMs = 2000;
inline constexpr int kProgramSide = 1;  // this program; any other number is the companion
inline constexpr std::size_t kLastTextMax = 255;

// The slot a side sends in and the one it receives from.
inline std::size_t SendSlot(int side) {
  return side == kProgramSide ? 0 : kSlotSize;
}
inline std::size_t ReceiveSlot(int side) {
  return side == kProgramSide ? kSlotSize : 0;
}

// Writes `text` (cut to 120 characters) into the slot at `slot` and marks
// it full. Nothing is written outside `block`.
void WriteSlot(std::span<std::uint8_t> block, std::size_t slot, std::string_view text);
// When the slot at `slot` is full: its text (a length above 120 counts as
// 120), and the slot emptied. Any nonzero full flag counts as full.
bool TakeSlot(std::span<std::uint8_t> block, std::size_t slot, std::string& text);
// The slot's text and flag without changing it (for watching the channel).
bool PeekSlot(std::span<const std::uint8_t> block, std::size_t slot, std::string& text);
}  // namespace command_channel

// How a send that waits for the other side went.
enum class SendResult {
  kSent,        // the slot was free (the previous text had been taken)
  kOverwrote,   // the previous text was still unread when the wait ran out
  kLockFailed,  // the mutex stayed taken; nothing was written
};

// One side of the command channel. The program is side 1 and sends in the
// first slot; the companion sends in the second.
class TSIM_ZELKOR : public TSharedMem {
 public:
  // `clear_send_slot` false keeps a text the own side left unread (a tool
  // that sends and receives with separate objects).
  TSIM_ZELKOR(SharedBlockFactory& factory, int side, Clock& clock, bool clear_send_slot = true);

  // Puts the text (cut to 120 characters) into the own send slot; an unread
  // earlier text is overwritten. False when the mutex stays taken.
  bool Send(std::string_view text);
  // Like Send, but first waits up to `wait_ms` for the other side to take
  // the previous text, so that no reply is lost to the next one.
  SendResult SendWhenTaken(std::string_view text, std::uint32_t wait_ms);
  // Waits up to `timeout_ms` for a text in the receive slot. With
  // `dropped` given, an unread text in the own send slot is removed in the
  // same lock and returned there: a new command makes the replies to the
  // one before stale.
  bool Receive(std::uint32_t timeout_ms, std::string& text, std::string* dropped = nullptr);
  // Empties the receive slot without acting on it; true (with the text)
  // when something was waiting there.
  bool DiscardReceived(std::string& text);

  int Side() const { return side_; }
  const std::string& LastSent() const { return last_sent_; }
  const std::string& LastReceived() const { return last_received_; }

 private:
  int side_;
  Clock& clock_;
  std::string last_sent_;
  std::string last_received_;
};

}  // namespace ks
