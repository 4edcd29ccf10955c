#include "files/data_files.hpp"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "common/strings.hpp"
#include "files/format_table.hpp"
#include "files/recognition.hpp"

namespace ks {
namespace {

// Records the lowest and highest byte address written during a load, in
// front of whatever occupies WBUFFER.
struct AddressTracker {
  TransferState* state;
  WriteByteSlot next;

  static void Write(void* ctx, std::int32_t addr, std::uint8_t value) {
    auto* self = static_cast<AddressTracker*>(ctx);
    self->next.fn(self->next.ctx, addr, value);
    if (addr > self->state->highest) self->state->highest = addr;
    if (addr < self->state->lowest) self->state->lowest = addr;
  }
  // A run of bytes: offered only when the next occupant has a block function.
  static void WriteBlock(void* ctx, std::int32_t addr, const std::uint8_t* in, std::int32_t count) {
    auto* self = static_cast<AddressTracker*>(ctx);
    self->next.block(self->next.ctx, addr, in, count);
    if (count <= 0) return;
    const std::int32_t last = addr + (count - 1);
    if (last > self->state->highest) self->state->highest = last;
    if (addr < self->state->lowest) self->state->lowest = addr;
  }
};

}  // namespace

TransferResult DataFiles::LoadFileIntoBuffer(const std::string& name, FileFormat format,
                                             std::int32_t start, std::int32_t end) {
  BufferState& b = sv_.buffer;
  static constexpr FileFormatRow kNoRow{};
  const FileFormatRow* found = FindFileFormat(format);
  const FileFormatRow& row = found != nullptr ? *found : kNoRow;
  // Binary: the file's bytes from the range start up; its range is in
  // buffer units.
  const bool image = row.load_image != nullptr && !row.CarriesAddresses();
  TransferResult result = kTransferFailed;
  state = TransferState{};
  state.file_name = name;
  state.range_start = start;
  state.range_end = end;
  if (image && b.CURRVIEW == kViewX16) {
    state.range_start = start * 2;
    state.range_end = end * 2 + 1;
  }
  Transfer t(sv_, options_, state);
  std::int64_t binary_size = 0;
  // A load that fails leaves the buffer as it found it: no mix of the old
  // image and the start of the new file for the next download to send.
  b.KeepContent(before_load_);
  {
    AddressTracker tracker{&state, b.GetWBUFFER()};
    std::optional<ScopedWriteSlot> wrap;
    if (row.tracks_addresses)
      wrap.emplace(
          b, WriteByteSlot{&AddressTracker::Write, &tracker,
                           tracker.next.block != nullptr ? &AddressTracker::WriteBlock : nullptr});
    if (wrap) tracker.next = wrap->Previous();
    if (row.text.decode != nullptr)
      result = LoadTextRecords(t, row.text);
    else if (row.load_image != nullptr)
      result = row.load_image(t, binary_size);
    // else no routine (programmer file types): failed
  }
  t.pointers.file_operation = false;

  if (result == kTransferFailed) {
    b.RestoreContent(before_load_);
    return result;
  }
  current.buffer_file_name = name;
  current.symbols = state.symbols;
  b.BUFFCHANGED = false;
  if (image) {
    loaded.size = binary_size;
    loaded.lowest = 0;
    loaded.highest = static_cast<std::int32_t>(state.byte_count - 1);
  } else if (state.highest < 1) {
    loaded.size = 0;
  } else {
    loaded.size = -1;
    const bool tracked = row.tracks_addresses;
    loaded.lowest = tracked ? state.lowest : 0;
    loaded.highest = state.highest;
    if (tracked && options_.NegativeOffsetOn) {
      loaded.lowest += options_.NegativeOffset;
      loaded.highest += options_.NegativeOffset;
    }
  }
  return result;
}

TransferResult DataFiles::SaveBufferToFile(const std::string& name, FileFormat format,
                                           std::int32_t start, std::int32_t end,
                                           bool ask_overwrite) {
  BufferState& b = sv_.buffer;
  TransferResult result = kTransferFailed;
  state = TransferState{};
  state.file_name = name;
  state.range_start = start;
  state.range_end = end;
  Transfer t(sv_, options_, state);
  if (sv_.fs.Exists(name)) {
    if (ask_overwrite) {
      sv_.dialogs.EventSound(kSoundWarning);
      if (sv_.dialogs.AskContinue(T("File exist - owerwrite ? (Y or <CR>, N or <ESC>)")) != "Y")
        return result;
    }
    state.output_existed = true;
  }
  if (b.CURRVIEW == kViewX16) {
    state.range_start = start * 2;
    state.range_end = end * 2 + 1;
  }
  // A range outside the buffer would read past its end: refused up front.
  if (state.range_start < 0 || state.range_end < state.range_start || state.range_end >= b.CBSIZE) {
    t.Warn("Addresses out of range ( press any key... )");
    return result;
  }
  const FileFormatRow* row = FindFileFormat(format);
  if (row != nullptr && row->save != nullptr) result = row->save(t);
  t.pointers.file_operation = false;
  return result;
}

Recognition DataFiles::Recognize(const std::string& name) {
  // Most files show their format in the first line. The progress window,
  // where the user can break recognition off, opens only for a file that
  // keeps it reading.
  bool opened = false;
  const auto cancelled = [&] {
    if (!opened) {
      opened = true;
      sv_.progress.Pointers().file_operation = true;
      sv_.progress.OpenProgress();
      sv_.progress.ProgressMessage(T("Loading data from disk to buffer"));
    }
    return sv_.progress.PollCancel();
  };
  Recognition r = RecognizeFile(sv_.fs, name, cancelled);
  if (opened) sv_.progress.CloseProgress();
  return r;
}

void DataFiles::LogRecognitionCancelled() {
  state = TransferState{};
  LogResult(false, kTransferCancelled);
}

void DataFiles::LogRefusal(const std::string& name, const Recognition& r) {
  state = TransferState{};
  state.error_reason = DescribeRefusal(sv_.texts, r);
  log_.LogLine(T("Loading file: ") + name);
  LogResult(false, kTransferFailed);
}

void DataFiles::ClearCurrentFile() {
  current.name.clear();
  current.format = kFormatBinary;
  current.start = 0;
  current.end = 0;
  current.date = kUnknownDate;
  current.buffer_file_name.clear();
}

void DataFiles::LogFileAndFormat(bool save, const std::string& name, FileFormat format) {
  log_.LogLine(T(save ? "Saving file: " : "Loading file: ") + name);
  log_.LogLine(T("File format: ") + FormatDisplayName(sv_.texts, format));
}

std::string_view DataFiles::ResultText(bool save, TransferResult r) {
  static constexpr std::string_view kLoad[] = {
      "File loading successful!", "File loading error! File not loaded.",
      "File loading cancelled by user! File was not loaded all."};
  static constexpr std::string_view kSave[] = {
      "Save file successful!", "Save file error! File not saved.",
      "Saving file cancelled by user!. File was not saved all."};
  return save ? kSave[r] : kLoad[r];
}

void DataFiles::LogResult(bool save, TransferResult r) {
  if (!save) {
    if (r == kTransferFailed && !state.error_reason.empty()) log_.LogLine(state.error_reason);
    if (!state.start_address.empty())
      log_.LogLine(FormatText(T("Start address: %s"), state.start_address));
    if (state.data_after_end_line > 0)
      log_.LogLine(FormatText(T("Data after the end record were left out (from line %s)."),
                              std::to_string(state.data_after_end_line)));
  }
  log_.LogLine(T(ResultText(save, r)));
}

void DataFiles::LogChecksum() {
  const DeviceWindow w = host_.ActiveDevice();
  BufferState& b = sv_.buffer;
  if (!w.active) return;
  const std::int64_t scale = b.CURRVIEW == kViewX16 ? 2 : 1;
  if (w.first < 0 || w.last < w.first || (std::int64_t{w.last} + 1) * scale > b.CBSIZE) return;
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08X", b.GETBUFFCHKSUM(w.first, w.last));
  log_.LogLine(FormatText(T("Buffer checksum in range of device: %sh"), hex));
}

void DataFiles::RecordTransfer(const std::string& name, FileFormat format, std::int32_t start,
                               std::int32_t end, TransferResult r) {
  if (r == kTransferFailed) return;
  current.buffer_file_name = name;
  if (r != kTransferDone) return;
  const bool x16 = sv_.buffer.CURRVIEW == kViewX16;
  current.name = name;
  current.format = format;
  current.start = x16 ? start * 2 : start;
  current.end = x16 ? end * 2 + 1 : end;
  current.date = sv_.fs.ModificationTime(name);
  host_.RecordRecentFile({name, format, current.start, current.end});
  host_.AddToDirectoryHistory(FolderPart(name));
}

TransferResult DataFiles::ReloadRecentFile(int index) {
  RecentFileEntry e;
  if (!host_.RecentFile(index, e) || e.name.empty()) return kTransferFailed;
  return ReloadFile(e, true);
}

TransferResult DataFiles::ReloadCurrentFile() {
  if (current.name.empty()) return kTransferFailed;
  return ReloadFile({current.name, current.format, current.start, current.end}, false);
}

TransferResult DataFiles::ReloadFile(const RecentFileEntry& file, bool recent) {
  const RecentFileEntry e = file;  // `file` may be the current file, which the load replaces
  BufferState& b = sv_.buffer;
  std::int32_t given_start = e.start, given_end = e.end;
  std::int32_t start = e.start, end = e.end;
  if (b.CURRVIEW == kViewX16) {
    start /= 2;
    end /= 2;
  }
  // The range reaches no further than the last address the active logical
  // simulator downloads (nor the buffer's end).
  std::int32_t last = b.BSIZE - 1;
  if (const DeviceWindow device = host_.ActiveDevice(); device.active)
    last = std::min(last, device.last_device_address);
  if (start > last) start = 0;
  if (end > last) end = last;
  const std::string found = sv_.fs.Resolve(e.name);
  if (found.empty() || !sv_.fs.Exists(found)) {
    Transfer t(sv_, options_, state);
    t.Warn("File access error. (Press any key...)");
    return kTransferFailed;
  }
  if (e.start == -1 || e.end == -1) {
    // No range stored (a list written by hand or by an older program): the
    // whole buffer. The file is recorded with that range, in byte addresses,
    // rather than with the -1s, which a word buffer would halve into a
    // two-byte range for the next reload.
    start = 0;
    end = b.BSIZE - 1;
    given_start = 0;
    given_end = b.CURRVIEW == kViewX16 ? end * 2 + 1 : end;
  }
  sv_.progress.Pointers().reload = recent;
  LogFileAndFormat(false, found, e.format);
  const TransferResult r = LoadFileIntoBuffer(found, e.format, start, end);
  sv_.progress.Pointers().reload = false;
  LogResult(false, r);
  // The record keeps the range as it was given (byte addresses).
  const bool x16 = b.CURRVIEW == kViewX16;
  RecordTransfer(found, e.format, x16 ? given_start / 2 : given_start,
                 x16 ? given_end / 2 : given_end, r);
  if (r == kTransferDone) {
    current.start = given_start;
    current.end = given_end;
    if (recent) current.size = sv_.fs.FileSize(found);
  }
  LogChecksum();
  return r;
}

TransferResult DataFiles::LoadNamedFile(const std::string& name) {
  const CurrentFileInfo before = current;
  const std::int64_t size = sv_.fs.FileSize(name);
  current.name = name;
  current.size = size;
  current.format = kFormatBinary;
  current.date = sv_.fs.ModificationTime(name);
  current.start = 0;
  current.end = static_cast<std::int32_t>(size - 1);
  const bool manual = options_.ManualFormatSelect;
  options_.ManualFormatSelect = false;
  const Recognition recognized = Recognize(name);
  TransferResult r = kTransferFailed;
  if (recognized.Recognized() || recognized.outcome == Recognition::kCannotOpen) {
    // A file that cannot be opened is named by the reload's own message.
    current.format = recognized.format;
    r = ReloadCurrentFile();
  } else if (recognized.outcome == Recognition::kCancelled) {
    // Broken off by the user: nothing is loaded, as after a cancelled load.
    r = kTransferCancelled;
    LogRecognitionCancelled();
  } else {
    LogRefusal(name, recognized);
  }
  options_.ManualFormatSelect = manual;
  // Nothing loaded changes nothing, the record of the current file included.
  if (r == kTransferFailed || recognized.outcome == Recognition::kCancelled) current = before;
  return r;
}

void DataFiles::RefreshCurrentFileInfo() {
  if (current.name.empty() || current.date == kUnknownDate) return;
  const std::int64_t now = sv_.fs.ModificationTime(current.name);
  if (now == current.date) return;
  if (now != kUnknownDate) {
    switch (options_.ReloadType) {
      case 2: return;  // Ignore
      case 1: ReloadCurrentFile(); break;
      default: {
        const std::string question =
            FormatText(T("Another application has updated file\\n%s\\nDo you wish to reload it?"),
                       current.name);
        if (sv_.dialogs.ShowMessageWindow(host_.ProgramName(), "", "", question) == 1)
          ReloadCurrentFile();
        break;
      }
    }
  }
  if (options_.ReloadType != 2) current.date = now;
}

}  // namespace ks
