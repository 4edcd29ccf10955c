#include "files/binary_format.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include "files/record_placer.hpp"

namespace ks {
namespace {

constexpr std::size_t kBlock = 2048;
constexpr std::size_t kReadBlock = 1 << 18;  // physical reads; processed in 2048-byte blocks

}  // namespace

TransferResult LoadBinary(Transfer& t, std::int64_t& loaded_size) {
  TransferState& s = t.state;
  BufferState& b = t.buffer();
  int error = 0;
  auto file = t.sv.fs.OpenRead(s.file_name, error);
  if (!file) {
    t.FileAccessError(false);
    return kTransferFailed;
  }
  const std::int64_t file_size = t.sv.fs.FileSize(s.file_name);
  t.pointers.file_size = file_size > 0 ? file_size : 0;
  s.pointer = s.range_start;
  s.byte_count = 0;
  t.OpenProgress("Loading data from disk to buffer");

  TransferResult result = kTransferFailed;
  // The read buffer need not be larger than the file (one more byte sees its
  // end); a file that grew meanwhile is still read whole, in more reads.
  const std::size_t read_block =
      file_size >= 0 && static_cast<std::uint64_t>(file_size) < kReadBlock
          ? std::max(kBlock, static_cast<std::size_t>(file_size) + 1)
          : kReadBlock;
  std::vector<std::uint8_t> data(read_block);
  std::uint8_t gathered[kBlock];
  std::size_t have = 0, pos = 0;
  bool file_end = false;
  // The next block of up to 2048 bytes (a shorter one is the last): in place
  // in the read buffer when it lies there whole, else gathered.
  auto next_block = [&](const std::uint8_t*& block, std::size_t& len) -> bool {
    len = 0;
    if (have - pos >= kBlock) {
      block = data.data() + pos;
      len = kBlock;
      pos += kBlock;
      return true;
    }
    block = gathered;
    while (len < kBlock) {
      if (pos >= have) {
        if (file_end) break;
        const std::int64_t n = file->Read(data.data(), data.size(), error);
        if (n < 0) return false;
        if (n == 0) {
          file_end = true;
          break;
        }
        have = static_cast<std::size_t>(n);
        pos = 0;
        if (len == 0 && have >= kBlock) {
          block = data.data();
          len = kBlock;
          pos = kBlock;
          return true;
        }
      }
      const std::size_t k = std::min(kBlock - len, have - pos);
      std::memcpy(gathered + len, data.data() + pos, k);
      len += k;
      pos += k;
    }
    return true;
  };
  for (;;) {
    const std::uint8_t* block = nullptr;
    std::size_t len = 0;
    const bool read_ok = next_block(block, len);
    if (t.CancelPending()) {
      t.CancelPause();
      result = kTransferCancelled;
      break;
    }
    if (!read_ok) {
      t.ReadError(error);
      t.CloseProgress();
      return kTransferFailed;
    }
    bool stop = false, buffer_error = false;
    for (std::size_t i = 0; i < len;) {
      if (s.pointer > s.range_end || s.pointer >= b.CBSIZE) {
        if (s.pointer < b.CBSIZE) {
          s.range_end = b.CBSIZE - 1;
        } else {
          while (s.pointer >= b.CBSIZE) {
            const std::int32_t before = b.CBSIZE;
            if (before >= kLoadBufferCap) break;
            b.SETBUFFSIZE(
                std::min<std::int64_t>(std::int64_t{before} + kGrowthStep, kLoadBufferCap));
            if (b.CBSIZE == before) break;
            if (b.CURRVIEW == kViewX16) b.BSIZE = b.CBSIZE / 2;
          }
          if (s.pointer >= b.CBSIZE) {
            stop = true;
            break;
          }
          s.range_end = b.CBSIZE - 1;
        }
      }
      // The bytes up to the range end or the buffer end, whichever is first.
      const std::int64_t room = std::int64_t{std::min(s.range_end, b.CBSIZE - 1)} - s.pointer + 1;
      const auto run = static_cast<std::int32_t>(std::min<std::int64_t>(room, len - i));
      const std::int32_t written = WriteRun(b, s.pointer, block + i, run);
      s.pointer += written;
      s.byte_count += written;
      i += static_cast<std::size_t>(written);
      if (b.BUFFERR != kBuffOk) {  // set by the write that ended the run early
        b.REPORTBUFFERR();
        buffer_error = true;
        break;
      }
    }
    t.ShowPointers();
    if (buffer_error) {
      result = kTransferDone;
      break;
    }
    if (stop || len < kBlock) {
      const std::int64_t size = file_size >= 0 ? file_size : s.byte_count;
      // A stop leaves a byte unplaced, also in a file of unknown size.
      if (stop || std::int64_t{s.range_end} - s.range_start + 1 < size) {
        s.incomplete = true;
        t.WaitingWarning("Warning: The file wasn't loaded all");
      } else {
        t.Status("Loading data from disk to buffer - done");
      }
      result = kTransferDone;
      break;
    }
  }
  t.CloseProgress();
  loaded_size = file_size >= 0 ? file_size : s.byte_count;
  s.line_count = 0;
  s.lowest = 0;
  s.highest = static_cast<std::int32_t>(s.byte_count - 1);
  return result;
}

TransferResult SaveBinary(Transfer& t) {
  TransferState& s = t.state;
  BufferState& b = t.buffer();
  const std::int64_t size = std::int64_t{s.range_end} - s.range_start + 1;
  auto file = PrepareOutputFile(t, size, false);
  if (!file) return kTransferFailed;
  OutputWriter out(*file);
  s.byte_count = 0;
  s.pointer = s.range_start;
  t.pointers.file_size = size;
  t.OpenProgress("Saving data from buffer to disk");
  bool cancelled = false, failed = false;
  std::int64_t remaining = size;
  while (remaining > 0) {
    const std::size_t n = remaining >= static_cast<std::int64_t>(kBlock)
                              ? kBlock
                              : static_cast<std::size_t>(remaining);
    char* p = out.Reserve(n);
    b.RBUFFERBLOCK(s.pointer, reinterpret_cast<std::uint8_t*>(p), static_cast<std::int32_t>(n));
    out.Advance(p + n);
    if (n == kBlock && t.CancelPending()) {
      t.CancelPause();
      cancelled = true;
    }
    if (out.Failed()) {
      failed = true;
      break;
    }
    s.pointer += static_cast<std::int32_t>(n);
    s.byte_count += static_cast<std::int64_t>(n);
    remaining -= static_cast<std::int64_t>(n);
    t.ShowPointers();
    if (cancelled) break;
  }
  if (!cancelled && !failed) t.Status("Saving data from buffer to disk - done");
  const TransferResult r = FinishOutput(t, *file, out, failed, cancelled);
  t.CloseProgress();
  return r;
}

}  // namespace ks
