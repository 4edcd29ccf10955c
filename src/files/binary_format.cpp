#include "files/binary_format.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include "files/record_placer.hpp"

namespace ks {
namespace {

constexpr std::size_t kBinaryBlock = 2048;
constexpr std::size_t kReadBlock = 1 << 18;  // physical reads; processed in 2048-byte blocks

// Reads a file in blocks of up to 2048 bytes (a shorter one is the last):
// in place in the read buffer when a block lies there whole, else gathered.
class BlockReader {
 public:
  // The read buffer need not be larger than the file (one more byte sees its
  // end); a file that grew meanwhile is still read whole, in more reads.
  BlockReader(InputFile& file, std::int64_t file_size)
      : file_(file),
        data_(file_size >= 0 && static_cast<std::uint64_t>(file_size) < kReadBlock
                  ? std::max(kBinaryBlock, static_cast<std::size_t>(file_size) + 1)
                  : kReadBlock) {}

  // False on a read error (`error` says which).
  bool Next(const std::uint8_t*& block, std::size_t& len, int& error) {
    len = 0;
    if (have_ - pos_ >= kBinaryBlock) {
      block = data_.data() + pos_;
      len = kBinaryBlock;
      pos_ += kBinaryBlock;
      return true;
    }
    block = gathered_;
    while (len < kBinaryBlock) {
      if (pos_ >= have_) {
        if (file_end_) break;
        const std::int64_t n = file_.Read(data_.data(), data_.size(), error);
        if (n < 0) return false;
        if (n == 0) {
          file_end_ = true;
          break;
        }
        have_ = static_cast<std::size_t>(n);
        pos_ = 0;
        if (len == 0 && have_ >= kBinaryBlock) {
          block = data_.data();
          len = kBinaryBlock;
          pos_ = kBinaryBlock;
          return true;
        }
      }
      const std::size_t k = std::min(kBinaryBlock - len, have_ - pos_);
      std::memcpy(gathered_ + len, data_.data() + pos_, k);
      len += k;
      pos_ += k;
    }
    return true;
  }

 private:
  InputFile& file_;
  std::vector<std::uint8_t> data_;
  std::uint8_t gathered_[kBinaryBlock];
  std::size_t have_ = 0, pos_ = 0;
  bool file_end_ = false;
};

// Room at the load pointer: the range ends at the buffer's end, which grows
// (up to the loaders' cap) when the pointer lies beyond it. False when the
// buffer cannot hold the byte at the pointer.
bool MakeRoom(TransferState& s, BufferState& b) {
  if (s.pointer <= s.range_end && s.pointer < b.CBSIZE) return true;
  if (s.pointer < b.CBSIZE) {
    s.range_end = b.CBSIZE - 1;
    return true;
  }
  const std::int32_t before = b.CBSIZE;
  GrowForRecord(b, std::int64_t{s.pointer} + 1);
  if (b.CBSIZE != before && b.CURRVIEW == kViewX16) b.BSIZE = b.CBSIZE / 2;
  if (s.pointer >= b.CBSIZE) return false;
  s.range_end = b.CBSIZE - 1;
  return true;
}

enum class BlockPlaced { All, Stopped, BufferError };

// Writes one block at the load pointer.
BlockPlaced PlaceBlock(TransferState& s, BufferState& b, const std::uint8_t* block,
                       std::size_t len) {
  for (std::size_t i = 0; i < len;) {
    if (!MakeRoom(s, b)) return BlockPlaced::Stopped;
    // The bytes up to the range end or the buffer end, whichever is first.
    const std::int64_t room = std::int64_t{std::min(s.range_end, b.CBSIZE - 1)} - s.pointer + 1;
    const auto run = static_cast<std::int32_t>(std::min<std::int64_t>(room, len - i));
    const std::int32_t written = WriteRun(b, s.pointer, block + i, run);
    s.pointer += written;
    s.byte_count += written;
    i += static_cast<std::size_t>(written);
    if (b.BUFFERR != kBuffOk) {  // set by the write that ended the run early
      b.REPORTBUFFERR();
      return BlockPlaced::BufferError;
    }
  }
  return BlockPlaced::All;
}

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
  BlockReader reader(*file, file_size);
  for (;;) {
    const std::uint8_t* block = nullptr;
    std::size_t len = 0;
    const bool read_ok = reader.Next(block, len, error);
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
    const BlockPlaced placed = PlaceBlock(s, b, block, len);
    t.ShowPointers();
    if (placed == BlockPlaced::BufferError) {
      result = kTransferDone;
      break;
    }
    const bool stop = placed == BlockPlaced::Stopped;
    if (stop || len < kBinaryBlock) {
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
    const std::size_t n = remaining >= static_cast<std::int64_t>(kBinaryBlock)
                              ? kBinaryBlock
                              : static_cast<std::size_t>(remaining);
    char* p = out.Reserve(n);
    b.RBUFFERBLOCK(s.pointer, reinterpret_cast<std::uint8_t*>(p), static_cast<std::int32_t>(n));
    out.Advance(p + n);
    if (n == kBinaryBlock && t.CancelPending()) {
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
