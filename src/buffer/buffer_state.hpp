#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/sinks.hpp"
#include "common/types.hpp"
#include "texts/text_service.hpp"

namespace ks {

// One buffer per logical simulator.
struct TBufferRec {
  std::vector<std::uint8_t> Data;  // its size is the allocated size
  bool Changed = false;            // change flag, kept here while not current
};

// Buffer organisations of CURRVIEW.
inline constexpr std::uint8_t kViewX1 = 0;  // reserved, never selected
inline constexpr std::uint8_t kViewX8 = 1;
inline constexpr std::uint8_t kViewX16 = 2;

// BUFFERR codes.
inline constexpr std::uint8_t kBuffOk = 0;
inline constexpr std::uint8_t kBuffAllocRefused = 4;
inline constexpr std::uint8_t kBuffCopyRefused = 32;

inline constexpr std::int32_t kMaxBufferSize = 0xFFFFFF;  // CBSIZE never exceeds this

class BufferState;

// Accessor slots. Each is a plain function pointer with a context so that a
// caller can put a wrapper in front of the current occupant for one operation
// (the wrapper forwards to the slot it replaced) and put the old one back.
// The byte slots may also carry a block function for a run of consecutive
// addresses; an occupant without one gets every byte of a block through its
// byte function, so a wrapper always sees each byte.
struct ReadByteSlot {
  std::uint8_t (*fn)(void* ctx, std::int32_t addr);
  void* ctx;
  void (*block)(void* ctx, std::int32_t addr, std::uint8_t* out, std::int32_t count) = nullptr;
};
struct ReadWordSlot {
  std::uint16_t (*fn)(void* ctx, std::int32_t addr);
  void* ctx;
};
struct WriteByteSlot {
  void (*fn)(void* ctx, std::int32_t addr, std::uint8_t value);
  void* ctx;
  void (*block)(void* ctx, std::int32_t addr, const std::uint8_t* in, std::int32_t count) = nullptr;
};
struct WriteWordSlot {
  void (*fn)(void* ctx, std::int32_t addr, std::uint16_t value);
  void* ctx;
};

// The four buffers and the state of the current one. Every reader and writer
// of buffer bytes goes through RBUFFER / RBUFFERW / WBUFFER / WBUFFERW (or the
// operations below that use them), never through Data.
class BufferState {
 public:
  BufferState(HaltHandler& halt, LogSink& log, MessageSink& messages, const TextService& texts);
  BufferState(const BufferState&) = delete;
  BufferState& operator=(const BufferState&) = delete;

  // --- state of the current buffer (read freely; change through the
  // operations: BUFFERR and CHKSUMDIRTY in particular are kept by them)
  std::int32_t CBSIZE = 0;  // allocated bytes of the current buffer
  std::uint8_t CURRVIEW = kViewX8;
  std::int32_t BSIZE = 0;  // elements under CURRVIEW
  std::int32_t BSTART = 0;
  std::int32_t BEND = 0;
  static constexpr std::uint16_t BLANKCONST = 0xFFFF;
  bool BUFFCHANGED = false;
  std::uint8_t BUFFERR = kBuffOk;
  std::int32_t BUFFPTR = 0;
  std::int32_t CHKSUMSTART = 0;
  std::int32_t CHKSUMEND = 0;
  std::uint32_t CHKSUMVALUE = 0;
  bool CHKSUMDIRTY = true;

  TBufferRec& Buffer(int n) { return buffers_[n - 1]; }  // n = 1..4
  TBufferRec* CURRBUFF() const { return current_; }

  // --- accessors, through the slots. The default occupant is called inline.
  //
  // RBUFFER and WBUFFER are on every hot path (loads, saves, downloads). While
  // the default occupant sits in the slot and no flag needs changing, an
  // in-range access is one compare and the memory access; anything else
  // takes the full path.
  std::uint8_t RBUFFER(std::int32_t addr) {
    if (fast_read_ && static_cast<std::uint32_t>(addr) < static_cast<std::uint32_t>(CBSIZE))
        [[likely]]
      return data_[addr];
    return ReadSlow(addr);
  }
  std::uint16_t RBUFFERW(std::int32_t addr) {
    if (rbufferw_.fn == &DefaultReadW) [[likely]]
      return ReadWord(addr);
    return rbufferw_.fn(rbufferw_.ctx, addr);
  }
  void WBUFFER(std::int32_t addr, std::uint8_t value) {
    if (fast_write_ && static_cast<std::uint32_t>(addr) < static_cast<std::uint32_t>(CBSIZE))
        [[likely]] {
      data_[addr] = value;
      return;
    }
    WriteSlow(addr, value);
  }
  void WBUFFERW(std::int32_t addr, std::uint16_t value) {
    if (wbufferw_.fn == &DefaultWriteW) [[likely]]
      return WriteWord(addr, value);
    wbufferw_.fn(wbufferw_.ctx, addr, value);
  }

  // Runs of consecutive bytes through the byte slots: `count` bytes from
  // `addr` upwards, each checked as RBUFFER / WBUFFER would check it.
  void RBUFFERBLOCK(std::int32_t addr, std::uint8_t* out, std::int32_t count) {
    if (rbuffer_.block != nullptr)
      rbuffer_.block(rbuffer_.ctx, addr, out, count);
    else
      for (std::int32_t i = 0; i < count; ++i) out[i] = rbuffer_.fn(rbuffer_.ctx, addr + i);
  }
  void WBUFFERBLOCK(std::int32_t addr, const std::uint8_t* in, std::int32_t count) {
    if (wbuffer_.block != nullptr)
      wbuffer_.block(wbuffer_.ctx, addr, in, count);
    else
      for (std::int32_t i = 0; i < count; ++i) wbuffer_.fn(wbuffer_.ctx, addr + i, in[i]);
  }

  // Slot replacement; each setter returns the previous occupant.
  ReadByteSlot SetRBUFFER(ReadByteSlot s) {
    fast_read_ = false;
    return Swap(rbuffer_, s);
  }
  ReadWordSlot SetRBUFFERW(ReadWordSlot s) { return Swap(rbufferw_, s); }
  WriteByteSlot SetWBUFFER(WriteByteSlot s) {
    fast_write_ = false;
    return Swap(wbuffer_, s);
  }
  WriteWordSlot SetWBUFFERW(WriteWordSlot s) { return Swap(wbufferw_, s); }
  // Both write slots hold their default occupants: a word written with
  // WBUFFERW then lands exactly as its two bytes written as a block would.
  bool DefaultWriteSlots() const {
    return wbuffer_.fn == &DefaultWrite && wbufferw_.fn == &DefaultWriteW;
  }
  ReadByteSlot GetRBUFFER() const { return rbuffer_; }
  ReadWordSlot GetRBUFFERW() const { return rbufferw_; }
  WriteByteSlot GetWBUFFER() const { return wbuffer_; }
  WriteWordSlot GetWBUFFERW() const { return wbufferw_; }

  // The checked accessors themselves (what the default slots call).
  std::uint8_t ReadByte(std::int32_t addr) {
    ClearError();
    if (static_cast<std::uint32_t>(addr) >= static_cast<std::uint32_t>(CBSIZE)) [[unlikely]] {
      IndexHalt(addr, "RBUFFER");
      return 0;
    }
    return data_[addr];
  }
  std::uint16_t ReadWord(std::int32_t addr) {
    ClearError();
    if (static_cast<std::uint32_t>(addr) >= static_cast<std::uint32_t>(CBSIZE) - 1u || CBSIZE < 2)
        [[unlikely]] {
      IndexHalt(addr, "RBUFFERW");
      return 0;
    }
    return static_cast<std::uint16_t>(data_[addr] | data_[addr + 1] << 8);
  }
  void WriteByte(std::int32_t addr, std::uint8_t value) {
    ClearError();
    if (static_cast<std::uint32_t>(addr) >= static_cast<std::uint32_t>(CBSIZE)) [[unlikely]] {
      IndexHalt(addr, "WBUFFER");
      return;
    }
    MarkDirty();
    data_[addr] = value;
  }
  void WriteWord(std::int32_t addr, std::uint16_t value) {
    ClearError();
    if (static_cast<std::uint32_t>(addr) >= static_cast<std::uint32_t>(CBSIZE) - 1u || CBSIZE < 2)
        [[unlikely]] {
      IndexHalt(addr, "WBUFFERW");
      return;
    }
    MarkDirty();
    data_[addr] = static_cast<std::uint8_t>(value);
    data_[addr + 1] = static_cast<std::uint8_t>(value >> 8);
  }

  // Checked runs of bytes (what the default block functions do).
  void ReadBlock(std::int32_t addr, std::uint8_t* out, std::int32_t count);
  void WriteBlock(std::int32_t addr, const std::uint8_t* in, std::int32_t count);

  // The current buffer's bytes, size and change mark, kept to be put back
  // when an operation must leave no trace (a load that fails part-way).
  struct Content {
    std::vector<std::uint8_t> data;  // its capacity is reused from one keeping to the next
    std::int32_t bsize = 0;
    bool changed = false;
  };
  void KeepContent(Content& into) const;
  void RestoreContent(const Content& from);

  // --- operations
  // Start-up allocation of buffer 1 (2048 bytes). On failure shows the fatal
  // error box with `program_file_name` as caption and returns false; the
  // caller then ends the program.
  bool INITBUFFER(std::string_view program_file_name);
  bool SELECTBUFFER(std::int32_t n);
  std::int32_t CURRBUFFER() const;
  // Buffer side of activating logical simulator n with `count` device words of
  // `width`. False when n is not 1..4: the caller then sets ActiveLSim to 0.
  bool ACTIVATEBUFFER(std::int32_t n, std::int32_t count, mixtype width);
  void SETBUFFSIZE(std::int64_t size);
  void FREEBUFFER();
  std::uint16_t RBUFFERV(std::int32_t element);
  void WBUFFERV(std::int32_t element, std::uint16_t value);
  void FILLBUFFER(std::uint8_t value);
  void FILLBUFFERW(std::uint16_t value);
  void RANDBUFFER();
  void COPYBUFFER(std::int32_t src, std::int32_t dst, std::int32_t count);
  void SWAPBUFFERW(std::int32_t from, std::int32_t to);
  std::uint32_t GETBUFFCHKSUM(std::int32_t start, std::int32_t end);
  void REPORTBUFFERR();

  // Largest total number of bytes the four buffers may hold; growth past it is
  // refused like a failed allocation. Unlimited by default; tests lower it.
  void SetAllocationLimit(std::uint64_t bytes) { allocation_limit_ = bytes; }
  // Called with the storage of a buffer once the largest size is reserved
  // for it, so that the platform can back it with large pages. None by
  // default.
  using StorageAdvice = void (*)(void* data, std::size_t bytes);
  void SetStorageAdvice(StorageAdvice advice) { storage_advice_ = advice; }

  // The halt message of a failed index check.
  std::string IndexHaltMessage(std::int32_t addr, std::string_view label) const;

 private:
  static std::uint8_t DefaultRead(void* ctx, std::int32_t addr);
  static std::uint16_t DefaultReadW(void* ctx, std::int32_t addr);
  static void DefaultWrite(void* ctx, std::int32_t addr, std::uint8_t value);
  static void DefaultWriteW(void* ctx, std::int32_t addr, std::uint16_t value);

  static void DefaultReadBlock(void* ctx, std::int32_t addr, std::uint8_t* out, std::int32_t count);
  static void DefaultWriteBlock(void* ctx, std::int32_t addr, const std::uint8_t* in,
                                std::int32_t count);

  // Flags the accessors keep; written only when they change, which keeps the
  // per-byte path to one store.
  void ClearError() {
    if (BUFFERR != kBuffOk) [[unlikely]]
      BUFFERR = kBuffOk;
  }
  void MarkDirty() {
    if (!CHKSUMDIRTY) [[unlikely]]
      CHKSUMDIRTY = true;
  }

  template <typename Slot>
  static Slot Swap(Slot& slot, Slot next) {
    Slot prev = slot;
    slot = next;
    return prev;
  }

  [[gnu::noinline]] std::uint8_t ReadSlow(std::int32_t addr);
  [[gnu::noinline]] void WriteSlow(std::int32_t addr, std::uint8_t value);
  // Drops the short paths; the next access through the full path decides
  // whether they apply again.
  void LeaveFastPath() { fast_read_ = fast_write_ = false; }
  [[gnu::cold, gnu::noinline]] void IndexHalt(std::int32_t addr, std::string_view label);
  std::uint64_t AllocatedBytes() const;

  HaltHandler& halt_;
  LogSink& log_;
  MessageSink& messages_;
  const TextService& texts_;

  TBufferRec buffers_[4];
  TBufferRec* current_ = &buffers_[0];
  std::uint8_t* data_ = nullptr;  // current_->Data.data()
  std::int32_t announced_ = 0;    // logical simulator last announced in the log
  std::uint64_t allocation_limit_ = UINT64_MAX;
  StorageAdvice storage_advice_ = nullptr;

  // The short paths of RBUFFER / WBUFFER apply (see there).
  bool fast_read_ = false;
  bool fast_write_ = false;
  ReadByteSlot rbuffer_{&DefaultRead, this, &DefaultReadBlock};
  ReadWordSlot rbufferw_{&DefaultReadW, this};
  WriteByteSlot wbuffer_{&DefaultWrite, this, &DefaultWriteBlock};
  WriteWordSlot wbufferw_{&DefaultWriteW, this};
};

// Puts a write wrapper in front of WBUFFER for one scope and restores the
// previous occupant when the scope ends, on every path.
class ScopedWriteSlot {
 public:
  ScopedWriteSlot(BufferState& buffer, WriteByteSlot wrapper)
      : buffer_(buffer), previous_(buffer.SetWBUFFER(wrapper)) {}
  ~ScopedWriteSlot() { buffer_.SetWBUFFER(previous_); }
  ScopedWriteSlot(const ScopedWriteSlot&) = delete;
  ScopedWriteSlot& operator=(const ScopedWriteSlot&) = delete;
  // The occupant the wrapper must forward to.
  const WriteByteSlot& Previous() const { return previous_; }

 private:
  BufferState& buffer_;
  WriteByteSlot previous_;
};

}  // namespace ks
