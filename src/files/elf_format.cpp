#include "files/elf_format.hpp"

#include <algorithm>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include "files/elf_image.hpp"
#include "files/record_placer.hpp"

namespace ks {
namespace {

constexpr std::size_t kElfReadChunk = std::size_t{1} << 20;
constexpr std::size_t kElfLookAhead = 4096;
// Bytes placed between two turns of the message pump.
constexpr std::uint64_t kElfPlaceChunk = 1 << 16;

// The whole file; false after the read error's message.
bool ReadWholeFile(Transfer& t, InputFile& file, std::vector<std::uint8_t>& data) {
  // The size the file system tells and one byte more, to see the end. A
  // short read need not be the end: the file is read on in small steps, or
  // in large ones while they come back full.
  const std::int64_t expected = t.sv.fs.FileSize(t.state.file_name);
  std::size_t step = expected >= 0 ? static_cast<std::size_t>(expected) + 1 : kElfReadChunk;
  for (;;) {
    const std::size_t have = data.size();
    data.resize(have + step);
    int error = 0;
    const std::int64_t n = file.Read(data.data() + have, step, error);
    data.resize(have + static_cast<std::size_t>(std::max<std::int64_t>(n, 0)));
    step = n == static_cast<std::int64_t>(step) ? std::max(step, kElfReadChunk) : kElfLookAhead;
    if (n < 0) {
      t.ReadError(error);
      return false;
    }
    if (n == 0) return true;
  }
}

// How placing the segments went.
struct ElfPlacing {
  bool left_out = false;       // bytes below the offset or beyond the largest buffer
  bool buffer_failed = false;  // a write failed (its message was shown)
  std::int64_t lowest = -1;    // the bytes written; -1: none
  std::int64_t highest = -1;
};

// Writes one run of file bytes: the part below the negative offset and the
// part beyond the largest buffer are left out.
void PlaceElfRun(Transfer& t, const ElfSegment& run, const std::uint8_t* bytes,
                 ElfPlacing& placing) {
  BufferState& b = t.buffer();
  // The option holds 0..FFFFFF.
  const std::uint64_t shift =
      t.options.NegativeOffsetOn ? static_cast<std::uint64_t>(std::max(0, t.options.NegativeOffset))
                                 : 0;
  std::uint64_t address = run.address, size = run.size;
  if (address < shift) {
    const std::uint64_t below = std::min(size, shift - address);
    placing.left_out = true;
    address += below;
    bytes += below;
    size -= below;
    if (size == 0) return;
  }
  address -= shift;
  const auto limit = static_cast<std::uint64_t>(kLoadAddressLimit);
  if (address >= limit) {
    placing.left_out = true;
    return;
  }
  const std::uint64_t wanted = std::min(size, limit - address);
  GrowForRecord(b, static_cast<std::int64_t>(address + wanted));
  const std::uint64_t room =
      static_cast<std::uint64_t>(b.CBSIZE) > address ? b.CBSIZE - address : 0;
  const std::uint64_t count = std::min(wanted, room);
  if (count < size) placing.left_out = true;
  for (std::uint64_t done = 0; done < count;) {
    const std::uint64_t n = std::min(kElfPlaceChunk, count - done);
    if (!PlaceBytes(t, static_cast<std::int32_t>(address + done), bytes + done,
                    static_cast<std::int32_t>(n))) {
      placing.buffer_failed = true;
      placing.left_out = true;
      return;
    }
    done += n;
    t.state.byte_count += static_cast<std::int64_t>(n);
  }
  if (count == 0) return;
  const auto first = static_cast<std::int64_t>(address);
  const auto last = static_cast<std::int64_t>(address + count - 1);
  if (placing.lowest < 0 || first < placing.lowest) placing.lowest = first;
  if (last > placing.highest) placing.highest = last;
}

// Reads and checks the file; false when the load fails (messages shown or
// the reason in error_reason).
bool ReadElfFile(Transfer& t, std::vector<std::uint8_t>& data, ElfImage& image) {
  TransferState& s = t.state;
  int error = 0;
  auto file = t.sv.fs.OpenRead(s.file_name, error);
  if (!file) {
    t.FileAccessError(false);
    return false;
  }
  try {
    if (!ReadWholeFile(t, *file, data)) return false;
  } catch (const std::bad_alloc&) {
    s.error_reason = "not enough memory to read the whole file";
    return false;
  } catch (const std::length_error&) {
    s.error_reason = "not enough memory to read the whole file";
    return false;
  }
  std::string reason;
  if (ReadElfImage(data, image, reason)) return true;
  // The reason is libelf's or the checks' own, in English.
  s.error_reason = FormatText(t.T("Not a valid %s file: %s"), "ELF", reason);
  return false;
}

}  // namespace

TransferResult LoadElf(Transfer& t, std::int64_t& loaded_size) {
  TransferState& s = t.state;
  std::vector<std::uint8_t> data;
  ElfImage image;
  if (!ReadElfFile(t, data, image)) return kTransferFailed;
  const std::vector<ElfSegment> runs = CoveredRuns(image.segments, false);

  EraseBufferForLoad(t);
  s.byte_count = 0;
  s.line_count = 0;
  s.pointer = 0;
  t.pointers.file_size = static_cast<std::int64_t>(data.size());
  t.OpenProgress("Loading data from disk to buffer");
  ElfPlacing placing;
  TransferResult result = kTransferDone;
  for (const ElfSegment& run : runs) {
    if (t.CancelPending()) {
      t.CancelPause();
      result = kTransferCancelled;
      break;
    }
    PlaceElfRun(t, run, data.data() + run.offset, placing);
    t.ShowPointers();
    if (placing.buffer_failed) break;
  }
  if (result == kTransferDone) {
    if (placing.left_out) {
      s.incomplete = true;
      t.WaitingWarning("Warning: The file wasn't loaded all");
    } else {
      t.Status("Loading data from disk to buffer - done");
    }
  }
  t.CloseProgress();
  if (placing.lowest >= 0) {
    s.lowest = static_cast<std::int32_t>(placing.lowest);
    s.highest = static_cast<std::int32_t>(placing.highest);
  }
  s.symbols = std::make_shared<const SymbolTable>(std::move(image.symbols));
  loaded_size = static_cast<std::int64_t>(data.size());
  return result;
}

}  // namespace ks
