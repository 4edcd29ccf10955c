#include "files/transfer.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "common/wait.hpp"

namespace ks {

void Transfer::Warn(std::string_view english) {
  sv.dialogs.EventSound(kSoundWarning);
  sv.dialogs.Inform(T(english));
}

void Transfer::WaitingWarning(std::string_view english) {
  sv.dialogs.EventSound(kSoundWarning);
  Status(english);
  sv.dialogs.Inform(T("Press (your favourite) key to continue"));
}

void Transfer::CancelPause() {
  Status("Access canceled by user");
  sv.dialogs.EventSound(kSoundWarning);
  WaitMs(sv.clock, sv.pump, 1000);
}

void Transfer::ReadError(int error) {
  Warn(error == kErrNotReady ? "Drive is not ready (press any key...)"
                             : "Disk read error (press any key..)");
}

void Transfer::FileAccessError(bool fatal) {
  Warn("File access error. (Press any key...)");
  if (fatal) {
    const std::string_view label = "Program fatal error string";
    sv.messages.ErrorBox("", sv.long_text ? sv.long_text(label) : T(label));
  }
}

void Transfer::OpenProgress(std::string_view status) {
  pointers.file_operation = true;
  pointers.buffer_start = state.range_start;
  pointers.buffer_end = state.range_end;
  sv.progress.OpenProgress();
  Status(status);
  ShowPointers();
}

void GrowForRecord(BufferState& buffer, std::int64_t end) {
  const std::int64_t size = buffer.CBSIZE;
  if (end <= size) return;
  const std::int64_t steps = (end - size + kGrowthStep - 1) / kGrowthStep;
  const std::int64_t wanted = std::min(size + steps * kGrowthStep, kLoadBufferCap);
  buffer.SETBUFFSIZE(wanted);
}

void EraseBufferForLoad(Transfer& t) {
  if (!t.options.EraseBeforeLoad) return;
  BufferState& b = t.buffer();
  t.OpenProgress("Erase buffer before HEX load");
  const std::int32_t size = b.CBSIZE;
  // In runs through the write slot, so that a 16 MiB buffer is filled at
  // memory speed; an occupant without a block function gets byte after byte
  // and its error stops the fill at that byte.
  constexpr std::int32_t kRun = 4096;
  std::array<std::uint8_t, kRun> fill;
  fill.fill(t.options.EraseValue);
  const std::int32_t run = b.GetWBUFFER().block != nullptr ? kRun : 1;
  for (std::int32_t a = 0; a < size; a += run) {
    b.WBUFFERBLOCK(a, fill.data(), std::min(run, size - a));
    if (b.BUFFERR != kBuffOk) {
      b.REPORTBUFFERR();
      break;
    }
  }
  t.state.pointer = size;
  t.ShowPointers();
  // The fill is not part of the loaded range.
  t.state.lowest = std::numeric_limits<std::int32_t>::max();
  t.state.highest = 0;
  t.CloseProgress();
}

void OutputWriter::Put(const void* data, std::size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    const std::size_t room = buf_.size() - used_;
    if (room == 0) {
      Flush();
      continue;
    }
    const std::size_t k = std::min(room, n);
    std::memcpy(buf_.data() + used_, p, k);
    used_ += k;
    p += k;
    n -= k;
  }
}

bool OutputWriter::Flush() {
  if (used_ > 0 && !failed_) {
    int error = 0;
    if (!file_.Write(buf_.data(), used_, error)) failed_ = true;
  }
  used_ = 0;
  return !failed_;
}

std::unique_ptr<OutputFile> PrepareOutputFile(Transfer& t, std::int64_t size, bool text) {
  (void)text;  // text and binary files are written alike here (CR LF is in the data)
  TransferState& s = t.state;
  // The new file is written beside the one it replaces, which is removed only
  // when the new one is complete: both exist together, so the old file's size
  // frees nothing while writing and the whole new size must fit.
  std::int64_t free = t.sv.fs.FreeSpace(s.file_name);
  if (free > 0x7FFFFFFF) free = 0x7FFFFFFF;
  if (free < 0) {
    t.Warn("Drive is not ready (press any key...)");
    return nullptr;
  }
  if (free <= size) {
    t.Warn("Not enough space to save (press any key...)");
    return nullptr;
  }
  int error = 0;
  auto file = t.sv.fs.CreateOutput(s.file_name, error);
  if (!file) {
    switch (error) {
      case kErrAccessDenied: t.Warn("File access denied. (Press any key...)"); break;
      case kErrWriteProtected: t.Warn(" Disk is write - protected (press any key...)"); break;
      default: t.WriteError(); break;
    }
  }
  return file;
}

bool ContinueTextSave(Transfer& t, const OutputWriter& out, bool& cancelled, bool& failed) {
  t.ShowPointers();
  if (t.CancelPending()) {
    t.CancelPause();
    cancelled = true;
    return false;
  }
  if (out.Failed()) {
    failed = true;
    return false;
  }
  return true;
}

TransferResult EndTextSave(Transfer& t, OutputFile& file, OutputWriter& out,
                           std::string_view end_line, bool failed, bool cancelled) {
  if (!cancelled && !failed) {
    out.Put(end_line.data(), end_line.size());
    if (!out.Flush())
      failed = true;
    else
      t.Status("Saving data from buffer to disk - done");
  }
  const TransferResult r = FinishOutput(t, file, out, failed, cancelled);
  t.CloseProgress();
  return r;
}

TransferResult FinishOutput(Transfer& t, OutputFile& file, OutputWriter& writer, bool failed,
                            bool cancelled) {
  if (!failed) failed = !writer.Flush();
  if (!failed) {
    int error = 0;
    failed = !file.Commit(error);
  }
  if (failed) {
    file.Discard();
    t.WriteError();
    return kTransferFailed;
  }
  return cancelled ? kTransferCancelled : kTransferDone;
}

}  // namespace ks
