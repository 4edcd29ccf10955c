/*
 * Implements the four logical-simulator buffers and checked access to the current one. Every byte
 * access enters through a slot. The default occupants are static trampolines that cast their
 * context back to BufferState and call the checked accessors, which halt through HaltHandler on a
 * bad index. The fast_read_ and fast_write_ flags let RBUFFER and WBUFFER skip the slot; ReadSlow
 * and WriteSlow re-decide them, and operations that set BUFFERR or clear CHKSUMDIRTY drop them.
 * Sizing and selection keep data_, CBSIZE, BUFFPTR and CHKSUMDIRTY in step with the current
 * record.
 */
#include "buffer/buffer_state.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <random>

namespace ks {
namespace {

std::string Hex8(std::int32_t v) {
  char s[9];
  // The unsigned cast makes a negative value print as its bit pattern, so -1 prints as FFFFFFFF.
  std::snprintf(s, sizeof s, "%08X", static_cast<std::uint32_t>(v));
  return s;
}

std::string_view ViewName(std::uint8_t view) {
  switch (view) {
    case kViewX1: return "x1";
    case kViewX8: return "x8";
    case kViewX16: return "x16";
    default: return "";
  }
}

}  // namespace

BufferState::BufferState(HaltHandler& halt, LogSink& log, MessageSink& messages,
                         const TextService& texts)
    : halt_(halt), log_(log), messages_(messages), texts_(texts) {}

std::uint8_t BufferState::DefaultRead(void* ctx, std::int32_t addr) {
  return static_cast<BufferState*>(ctx)->ReadByte(addr);
}
std::uint16_t BufferState::DefaultReadW(void* ctx, std::int32_t addr) {
  return static_cast<BufferState*>(ctx)->ReadWord(addr);
}
void BufferState::DefaultWrite(void* ctx, std::int32_t addr, std::uint8_t value) {
  static_cast<BufferState*>(ctx)->WriteByte(addr, value);
}
void BufferState::DefaultWriteW(void* ctx, std::int32_t addr, std::uint16_t value) {
  static_cast<BufferState*>(ctx)->WriteWord(addr, value);
}

std::uint8_t BufferState::ReadSlow(std::int32_t addr) {
  const std::uint8_t v =
      rbuffer_.fn == &DefaultRead ? ReadByte(addr) : rbuffer_.fn(rbuffer_.ctx, addr);
  // The short path is re-enabled only while the default occupant holds the slot and no error is
  // pending, because that path skips ClearError.
  fast_read_ = rbuffer_.fn == &DefaultRead && BUFFERR == kBuffOk;
  return v;
}

void BufferState::WriteSlow(std::int32_t addr, std::uint8_t value) {
  if (wbuffer_.fn == &DefaultWrite)
    WriteByte(addr, value);
  else
    wbuffer_.fn(wbuffer_.ctx, addr, value);
  // Writes also need CHKSUMDIRTY already set, because the short path skips MarkDirty. After a
  // checksum is taken, writes come here until one marks the sum dirty again.
  fast_write_ = wbuffer_.fn == &DefaultWrite && BUFFERR == kBuffOk && CHKSUMDIRTY;
}

void BufferState::DefaultReadBlock(void* ctx, std::int32_t addr, std::uint8_t* out,
                                   std::int32_t count) {
  static_cast<BufferState*>(ctx)->ReadBlock(addr, out, count);
}
void BufferState::DefaultWriteBlock(void* ctx, std::int32_t addr, const std::uint8_t* in,
                                    std::int32_t count) {
  static_cast<BufferState*>(ctx)->WriteBlock(addr, in, count);
}

// A run is checked as a whole; when part of it lies outside the buffer, the
// bytes before the first bad address are handled and the halt names that
// address, exactly as byte-by-byte access would.
void BufferState::ReadBlock(std::int32_t addr, std::uint8_t* out, std::int32_t count) {
  ClearError();
  if (count <= 0) return;
  const std::int64_t end = std::int64_t{addr} + count;
  if (addr < 0 || end > CBSIZE) [[unlikely]] {
    // Example: addr 2040, count 16 and CBSIZE 2048 give good 8, so bytes 2040..2047 are copied and
    // the halt names 2048. A negative addr copies nothing and the halt names addr itself.
    const std::int32_t good = addr < 0 ? 0 : std::max(0, CBSIZE - addr);
    if (good > 0) std::memcpy(out, data_ + addr, static_cast<std::size_t>(good));
    IndexHalt(addr + good, "RBUFFER");
    return;
  }
  std::memcpy(out, data_ + addr, static_cast<std::size_t>(count));
}

void BufferState::WriteBlock(std::int32_t addr, const std::uint8_t* in, std::int32_t count) {
  ClearError();
  if (count <= 0) return;
  const std::int64_t end = std::int64_t{addr} + count;
  // The sum is marked dirty before the range check, so even a run that halts at its first byte
  // counts as a change.
  MarkDirty();
  if (addr < 0 || end > CBSIZE) [[unlikely]] {
    const std::int32_t good = addr < 0 ? 0 : std::max(0, CBSIZE - addr);
    if (good > 0) std::memcpy(data_ + addr, in, static_cast<std::size_t>(good));
    IndexHalt(addr + good, "WBUFFER");
    return;
  }
  std::memcpy(data_ + addr, in, static_cast<std::size_t>(count));
}

std::string BufferState::IndexHaltMessage(std::int32_t addr, std::string_view label) const {
  std::string m = "Buffer index out of range.\r\nADDR:   " + Hex8(addr) + "\r\n";
  m += "BSTART: " + Hex8(BSTART) + "   " + "BEND: " + Hex8(BEND) + "\r\n";
  m += "BSIZE:   " + Hex8(BSIZE) + "   " + "CBSIZE: " + Hex8(CBSIZE) + "\r\n";
  m += "CURRVIEW: ";
  m += ViewName(CURRVIEW);
  m += "   PROC: ";
  m += label;
  m += "\r\n\r\nProgram halted.";
  return m;
}

void BufferState::IndexHalt(std::int32_t addr, std::string_view label) {
  halt_.Halt(IndexHaltMessage(addr, label));
}

std::uint64_t BufferState::AllocatedBytes() const {
  std::uint64_t total = 0;
  for (const auto& b : buffers_) total += b.Data.size();
  return total;
}

bool BufferState::INITBUFFER(std::string_view program_file_name) {
  SETBUFFSIZE(2048);
  if (BUFFERR != kBuffOk) {
    messages_.ErrorBox(program_file_name,
                       texts_.Translate("Fattal error by attempt to create buffer in memory."));
    return false;
  }
  BSTART = 0;
  BEND = CBSIZE - 1;
  return true;
}

void BufferState::SETBUFFSIZE(std::int64_t size) {
  CHKSUMDIRTY = true;
  BUFFERR = kBuffOk;
  // Sizes round up to a multiple of 16, so 2050 becomes 2064. Zero and negative sizes are not
  // rounded, and they then leave the buffer unchanged below.
  if (size > 0 && size % 16 != 0) size += 16 - size % 16;
  // The check follows the rounding, so 0xFFFFF1 and above round past kMaxBufferSize and are
  // refused. The largest size accepted is 0xFFFFF0.
  if (size > kMaxBufferSize) {
    BUFFERR = kBuffAllocRefused;
    // A pending error must go through the full path, which clears it, so the short paths are
    // dropped.
    LeaveFastPath();
    return;
  }
  // The buffer only grows. A request at or below the present size keeps both the bytes and the
  // size.
  if (size <= CBSIZE) return;

  auto& data = current_->Data;
  const auto grow = static_cast<std::uint64_t>(size) - data.size();
  if (AllocatedBytes() + grow > allocation_limit_) {
    BUFFERR = kBuffAllocRefused;
    LeaveFastPath();
    return;
  }
  try {
    // Loaders grow in small steps: keep the capacity geometric, but never
    // above the largest possible buffer, so that growth stays linear in time
    // and a full-size buffer costs its size and no more. Past 1 MiB the
    // largest buffer is reserved at once: that is address space only (pages
    // are taken when first written), and it spares the copies and the fresh
    // pages of every further reallocation.
    if (static_cast<std::size_t>(size) > data.capacity()) {
      // kLargest is the largest size that survives the rounding and the check above, so a
      // reservation of it fits every later request.
      constexpr std::size_t kLargest = kMaxBufferSize - 15;
      // Example: capacity 800 KiB grows by half to 1200 KiB, which is past 1 MiB and so becomes
      // kLargest. Capacity 0 asked for 2048 takes exactly 2048.
      std::size_t cap = data.capacity() + data.capacity() / 2;
      if (cap < static_cast<std::size_t>(size)) cap = static_cast<std::size_t>(size);
      if (cap > std::size_t{1} << 20) cap = kLargest;
      if (cap > kLargest) cap = kLargest;
      data.reserve(cap);
      if (cap == kLargest && storage_advice_ != nullptr) storage_advice_(data.data(), cap);
    }
    data.resize(static_cast<std::size_t>(size), static_cast<std::uint8_t>(BLANKCONST & 0xFF));
  } catch (const std::bad_alloc&) {
    BUFFERR = kBuffAllocRefused;
    LeaveFastPath();
    return;
  }
  // reserve or resize may move the storage, so data_ is refreshed; BUFFPTR restarts at 0.
  data_ = data.data();
  CBSIZE = static_cast<std::int32_t>(size);
  BUFFPTR = 0;
}

void BufferState::KeepContent(Content& into) const {
  into.data.assign(data_, data_ + CBSIZE);
  into.bsize = BSIZE;
  into.changed = BUFFCHANGED;
}

void BufferState::RestoreContent(const Content& from) {
  // Shrinking keeps the storage (and its reservation).
  auto& data = current_->Data;
  data.resize(from.data.size());
  if (!from.data.empty()) std::memcpy(data.data(), from.data.data(), from.data.size());
  data_ = data.data();
  CBSIZE = static_cast<std::int32_t>(data.size());
  BSIZE = from.bsize;
  BUFFCHANGED = from.changed;
  BUFFERR = kBuffOk;
  CHKSUMDIRTY = true;
  BUFFPTR = 0;
}

bool BufferState::SELECTBUFFER(std::int32_t n) {
  if (n < 1 || n > 4) return false;
  // While a buffer is not current, its change flag lives in its record. The flag is saved before
  // switching and loaded after. CURRVIEW, BSIZE, BSTART and BEND are left to the caller.
  current_->Changed = BUFFCHANGED;
  current_ = &buffers_[n - 1];
  data_ = current_->Data.data();
  CBSIZE = static_cast<std::int32_t>(current_->Data.size());
  BUFFPTR = 0;
  BUFFCHANGED = current_->Changed;
  CHKSUMDIRTY = true;
  return true;
}

std::int32_t BufferState::CURRBUFFER() const {
  for (int i = 0; i < 4; ++i)
    if (current_ == &buffers_[i]) return i + 1;
  return -1;
}

bool BufferState::ACTIVATEBUFFER(std::int32_t n, std::int32_t count, mixtype width) {
  if (!SELECTBUFFER(n)) return false;
  // Example for slovo with need 2002: SETBUFFSIZE rounds to 2016, so BEND is 2002 / 2 - 1 = 1000
  // while BSIZE is 2016 / 2 = 1008. A larger buffer already in place is not shrunk. If the growth
  // is refused, CBSIZE keeps its old size, BUFFERR is set, and the call still returns true.
  const std::int64_t need = std::int64_t{BytesPerWord(width)} * count;
  if (need != CBSIZE) SETBUFFSIZE(need);
  if (width == slovo) {
    CURRVIEW = kViewX16;
    BEND = static_cast<std::int32_t>(need / 2 - 1);
    BSIZE = CBSIZE / 2;
  } else {
    CURRVIEW = kViewX8;
    BSIZE = CBSIZE;
    BEND = static_cast<std::int32_t>(need - 1);
  }
  BSTART = 0;
  // The log lines appear only when the simulator differs from the one last announced.
  if (n != announced_) {
    log_.LogLine("");
    log_.LogLine(texts_.Translate("Logic simulator ") + std::to_string(n) +
                 texts_.Translate(" is activated"));
    announced_ = n;
  }
  return true;
}

void BufferState::FREEBUFFER() {
  // Swapping with an empty vector releases the storage together with its capacity. With CBSIZE 0,
  // every index check fails and the short paths never apply.
  std::vector<std::uint8_t>().swap(current_->Data);
  data_ = nullptr;
  CBSIZE = 0;
  CHKSUMDIRTY = true;
}

std::uint16_t BufferState::RBUFFERV(std::int32_t element) {
  // In 16-bit view an element is two bytes, so element 5 reads the word at byte 10. Otherwise the
  // element is one byte.
  if (CURRVIEW == kViewX16) return RBUFFERW(element * 2);
  return RBUFFER(element);
}

void BufferState::WBUFFERV(std::int32_t element, std::uint16_t value) {
  if (CURRVIEW == kViewX16)
    WBUFFERW(element * 2, value);
  else
    WBUFFER(element, static_cast<std::uint8_t>(value));
}

void BufferState::FILLBUFFER(std::uint8_t value) {
  CHKSUMDIRTY = true;
  BUFFERR = kBuffOk;
  // Fills the storage directly, not through the write slots, so a wrapper sees none of these
  // bytes.
  if (CBSIZE > 0) std::memset(data_, value, static_cast<std::size_t>(CBSIZE));
}

void BufferState::FILLBUFFERW(std::uint16_t value) {
  CHKSUMDIRTY = true;
  BUFFERR = kBuffOk;
  const auto lo = static_cast<std::uint8_t>(value);
  const auto hi = static_cast<std::uint8_t>(value >> 8);
  for (std::int32_t i = 0; i < CBSIZE / 2; ++i) {
    data_[2 * i] = lo;
    data_[2 * i + 1] = hi;
  }
}

void BufferState::RANDBUFFER() {
  CHKSUMDIRTY = true;
  BUFFERR = kBuffOk;
  std::mt19937 gen(static_cast<std::uint32_t>(
      std::chrono::high_resolution_clock::now().time_since_epoch().count()));
  std::uniform_int_distribution<int> byte(0, 255);
  for (std::int32_t i = 0; i < CBSIZE; ++i) data_[i] = static_cast<std::uint8_t>(byte(gen));
}

void BufferState::COPYBUFFER(std::int32_t src, std::int32_t dst, std::int32_t count) {
  CHKSUMDIRTY = true;
  BUFFERR = kBuffOk;
  const std::int64_t limit = CBSIZE;
  bool refused;
  // Only the higher of the two ranges is checked against CBSIZE, and equal src and dst are refused
  // outright. Example: src 0, dst 0x10, count 0x100 with CBSIZE 2048 passes and copies descending.
  if (src > dst)
    refused = std::int64_t{src} + count > limit;
  else if (src < dst)
    refused = std::int64_t{dst} + count > limit;
  else
    refused = true;
  if (refused) {
    BUFFERR = kBuffCopyRefused;
    LeaveFastPath();
    return;
  }
  // The direction keeps overlapping ranges intact: pieces are read before
  // they are written, ascending when the copy goes down and descending when
  // it goes up, so no piece overwrites source bytes not yet read. Each piece
  // passes the byte slots' block functions (a wrapper without one sees every
  // byte).
  constexpr std::int32_t kPiece = 64 * 1024;
  std::uint8_t piece[kPiece];
  if (src > dst) {
    for (std::int32_t i = 0; i < count; i += kPiece) {
      const std::int32_t n = std::min(kPiece, count - i);
      RBUFFERBLOCK(src + i, piece, n);
      WBUFFERBLOCK(dst + i, piece, n);
    }
  } else {
    for (std::int32_t left = count; left > 0;) {
      const std::int32_t n = std::min(kPiece, left);
      left -= n;
      RBUFFERBLOCK(src + left, piece, n);
      WBUFFERBLOCK(dst + left, piece, n);
    }
  }
}

void BufferState::SWAPBUFFERW(std::int32_t from, std::int32_t to) {
  // The range widens to whole words: from rounds down to even and to rounds up to odd. Example:
  // from 3 and to 6 give BUFFPTR 2 and stop 7, swapping the words at 2, 4 and 6 and leaving
  // BUFFPTR at 8.
  BUFFPTR = from & ~1;
  const std::int32_t stop = to | 1;
  while (BUFFPTR < stop) {
    const std::uint16_t w = RBUFFERW(BUFFPTR);
    WBUFFERW(BUFFPTR, static_cast<std::uint16_t>((w >> 8) | (w << 8)));
    BUFFPTR += 2;
  }
}

std::uint32_t BufferState::GETBUFFCHKSUM(std::int32_t start, std::int32_t end) {
  if (start == CHKSUMSTART && end == CHKSUMEND && !CHKSUMDIRTY) return CHKSUMVALUE;
  // The range is recorded before it is checked, so a range that halts still replaces the cached
  // one.
  CHKSUMSTART = start;
  CHKSUMEND = end;
  std::int64_t first = start;
  std::int64_t last = end;
  // In 16-bit view the element range covers both bytes of each word, so elements 0..3 sum bytes
  // 0..7.
  if (CURRVIEW == kViewX16) {
    first = 2 * std::int64_t{start};
    last = 2 * std::int64_t{end} + 1;
  }
  if (first < 0 || first >= CBSIZE || last < 0 || last >= CBSIZE) {
    halt_.Halt("Device range out of buffer range. Program halted.");
    return 0;
  }
  messages_.BusyCursor(true);
  std::uint32_t sum = 0;
  for (std::int64_t i = first; i <= last; ++i) sum += data_[i];
  CHKSUMDIRTY = false;
  LeaveFastPath();  // the next write must mark the sum dirty again
  messages_.BusyCursor(false);
  CHKSUMVALUE = sum;
  return sum;
}

void BufferState::REPORTBUFFERR() {
  if (BUFFERR != kBuffOk) messages_.ErrorBox(texts_.Translate("Create buffer error"), "", false);
}

}  // namespace ks
