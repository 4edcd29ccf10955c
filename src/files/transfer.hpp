#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "buffer/buffer_state.hpp"
#include "common/clock.hpp"
#include "common/progress.hpp"
#include "common/pump.hpp"
#include "common/sinks.hpp"
#include "files/file_system.hpp"
#include "files/file_types.hpp"
#include "texts/text_service.hpp"

namespace ks {

// Asks for the new segment of an interactive Intel HEX load; false when the
// user cancels the question.
class SegmentPrompt {
 public:
  virtual ~SegmentPrompt() = default;
  virtual bool AskNewSegment(std::uint16_t& segment) = 0;
};

// The services a transfer talks to.
struct FileServices {
  BufferState& buffer;
  ProgressService& progress;
  DialogService& dialogs;
  MessageSink& messages;
  const TextService& texts;
  Clock& clock;
  Pump pump;
  FileSystem& fs;
  SegmentPrompt* segment_prompt = nullptr;  // none: interactive loads run standard
  // Long texts by label; none: the label itself is shown.
  std::function<std::string(std::string_view)> long_text;
};

// Largest buffer the loaders grow to: the largest size SETBUFFSIZE accepts
// (its limit rounded down to the 16-byte granule), so that a file filling the
// whole buffer loads whole although it is not a multiple of the growth step.
inline constexpr std::int64_t kLoadBufferCap = kMaxBufferSize & ~std::int64_t{15};
inline constexpr std::int32_t kGrowthStep = 2048;
// Addresses from here on are out of the range any buffer can hold.
inline constexpr std::int64_t kLoadAddressLimit = 0x1000000;

// One load or save in progress: the services, the options and the state.
class Transfer {
 public:
  Transfer(FileServices& services, const FileLoadOptions& options, TransferState& state)
      : sv(services), options(options), state(state), pointers(services.progress.Pointers()) {}

  FileServices& sv;
  const FileLoadOptions& options;
  TransferState& state;
  ProgressPointers& pointers;

  std::string T(std::string_view english) const { return sv.texts.Translate(english); }
  BufferState& buffer() { return sv.buffer; }

  // Progress window status line.
  void Status(std::string_view english) { sv.progress.ProgressMessage(T(english)); }
  // Warning sound, then the message shown until acknowledged.
  void Warn(std::string_view english);
  // Warning sound, the text as status, then "Press (your favourite) key to continue".
  void WaitingWarning(std::string_view english);
  // PollCancel reported a break and TakeCancel took it.
  bool CancelPending() { return sv.progress.PollCancel() && sv.progress.TakeCancel(); }
  // Status "Access canceled by user", warning sound, 1000 ms pause.
  void CancelPause();
  // "Drive is not ready ..." or "Disk read error ..." with the warning sound.
  void ReadError(int error);
  // "File access error. (Press any key...)"; with `fatal` the long text box follows.
  void FileAccessError(bool fatal);
  // " Disk write error (press any key...)" with the warning sound.
  void WriteError() { Warn(" Disk write error (press any key...)"); }

  // Mirrors the running values into the progress window's pointers.
  void ShowPointers() {
    pointers.buffer = state.pointer;
    pointers.file = state.byte_count;
    pointers.device = state.line_count;
  }
  void OpenProgress(std::string_view status);
  void CloseProgress() { sv.progress.CloseProgress(); }
};

// Grows the buffer so that bytes up to `end` (exclusive) fit: steps of 2048
// from the current size, the last one cut to kLoadBufferCap. When `end` lies
// beyond the cap the buffer still grows to the cap, so that the part of a
// record below it can be placed.
void GrowForRecord(BufferState& buffer, std::int64_t end);

// Sets every buffer byte to EraseValue when EraseBeforeLoad is on.
void EraseBufferForLoad(Transfer& t);

// Buffered writing to an output file. A write failure is latched: later
// writes are dropped and Failed() tells the saver to stop.
class OutputWriter {
 public:
  explicit OutputWriter(OutputFile& file, std::size_t block = 1 << 16) : file_(file), buf_(block) {}
  // Room for n (<= block) bytes; fill them and call Advance.
  char* Reserve(std::size_t n) {
    if (used_ + n > buf_.size()) Flush();
    return buf_.data() + used_;
  }
  void Advance(char* end) { used_ = static_cast<std::size_t>(end - buf_.data()); }
  void Put(const void* data, std::size_t n);
  bool Flush();
  bool Failed() const { return failed_; }

 private:
  OutputFile& file_;
  std::vector<char> buf_;
  std::size_t used_ = 0;
  bool failed_ = false;
};

// Disk-space check and creation of the output file (free space must exceed
// `size`; a file being replaced stays until the new one is complete, so it
// frees nothing). nullptr after the message when it fails.
std::unique_ptr<OutputFile> PrepareOutputFile(Transfer& t, std::int64_t size, bool text);

// Closes an output file after the last write: kept (renamed into place) when
// everything was written or the user cancelled, removed after a write error.
// Returns the saver's result.
TransferResult FinishOutput(Transfer& t, OutputFile& file, OutputWriter& writer, bool failed,
                            bool cancelled);

// After each line a text saver writes: the progress display, the user's
// cancel and a latched write failure. False when the save must stop
// (`cancelled` or `failed` then says why).
bool ContinueTextSave(Transfer& t, const OutputWriter& out, bool& cancelled, bool& failed);

// The end of a text save: the closing line (`end_line`, with its line end)
// when everything went well, the output file kept or removed, and the
// progress window closed. Returns the saver's result.
TransferResult EndTextSave(Transfer& t, OutputFile& file, OutputWriter& out,
                           std::string_view end_line, bool failed, bool cancelled);

}  // namespace ks
