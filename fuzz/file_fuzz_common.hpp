// Shared harness of the data file fuzz targets: the file lives in memory, the
// buffer is capped and an address outside it traps.
//
// The long-lived objects (buffer state, file system, progress window and
// dialogs) are built once per process and put back to their start state
// before each input; the buffer shrinks to its start size without giving its
// storage back, so an input costs its own work and not a fresh allocation of
// everything. After every reset the state is compared with a fresh one, so a
// finding replays alike whether it runs alone or after a million others.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "buffer/buffer_state.hpp"
#include "files/data_files.hpp"
#include "support/scripted_progress.hpp"

namespace ks::fuzz {

class MemoryFile final : public InputFile {
 public:
  MemoryFile(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::int64_t Read(void* buf, std::size_t n, int&) override {
    const std::size_t k = std::min(n, size_ - pos_);
    if (k > 0) std::memcpy(buf, data_ + pos_, k);
    pos_ += k;
    return static_cast<std::int64_t>(k);
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_, pos_ = 0;
};

// One file, "in.dat"; nothing can be written.
class MemoryFileSystem final : public FileSystem {
 public:
  MemoryFileSystem() = default;
  MemoryFileSystem(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  void SetContents(const std::uint8_t* data, std::size_t size) {
    data_ = data;
    size_ = size;
  }
  std::unique_ptr<InputFile> OpenRead(const std::string& path, int& error) override {
    if (path != "in.dat") {
      error = kErrOther;
      return nullptr;
    }
    return std::make_unique<MemoryFile>(data_, size_);
  }
  std::unique_ptr<OutputFile> CreateOutput(const std::string&, int& error) override {
    error = kErrAccessDenied;
    return nullptr;
  }
  std::int64_t FreeSpace(const std::string&) override { return 0; }
  std::int64_t FileSize(const std::string& p) override {
    return p == "in.dat" ? static_cast<std::int64_t>(size_) : -1;
  }
  std::int64_t ModificationTime(const std::string&) override { return 1; }
  bool Exists(const std::string& p) override { return p == "in.dat"; }
  bool Remove(const std::string&) override { return false; }
  std::string Resolve(const std::string& p) override { return p == "in.dat" ? p : std::string(); }

 private:
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

class TrapHalt final : public HaltHandler {
 public:
  void Halt(const std::string&) override { __builtin_trap(); }
};

class FixedSegment final : public SegmentPrompt {
 public:
  bool AskNewSegment(std::uint16_t& s) override {
    s = 0x0100;
    return true;
  }
};

// The tests' progress window with a user who presses Cancel at every n-th
// poll (0: never), as a new process has it; it records no texts, so that a
// message costs nothing.
inline void ResetProgress(test::ScriptedProgress& progress, int cancel_every_poll) {
  progress = test::ScriptedProgress{};
  progress.record = false;
  progress.cancel_every_poll = cancel_every_poll;
}

// Every message window answers 0, every Continue question "Y".
class AnsweringDialogs final : public DialogService {
 public:
  int ShowMessageWindow(std::string_view, std::string_view, std::string_view,
                        std::string_view) override {
    return 0;
  }
  std::string AskContinue(std::string_view) override { return "Y"; }
  std::string Inform(std::string_view) override { return "Y"; }
  void EventSound(int) override {}
};

// Buffer growth past this is refused. It holds a whole 16-bit address space
// above the highest load start the option byte picks, so 16-bit files fit and
// the refusal is still reached; a larger limit adds no paths, only bytes to
// fill per input.
inline constexpr std::int64_t kBufferLimit = 128 << 10;
inline constexpr std::int64_t kStartSize = 2048;

// The buffer state as a new process has it before its first input.
inline void StartState(BufferState& buffer) {
  buffer.SetAllocationLimit(kBufferLimit);
  buffer.SETBUFFSIZE(kStartSize);
  buffer.BSIZE = buffer.CBSIZE;
}

// Everything a load can change and the next load could see.
inline bool SameState(BufferState& a, BufferState& b) {
  if (a.CBSIZE != b.CBSIZE || a.CURRVIEW != b.CURRVIEW || a.BSIZE != b.BSIZE ||
      a.BSTART != b.BSTART || a.BEND != b.BEND || a.BUFFCHANGED != b.BUFFCHANGED ||
      a.BUFFERR != b.BUFFERR || a.BUFFPTR != b.BUFFPTR || a.CHKSUMSTART != b.CHKSUMSTART ||
      a.CHKSUMEND != b.CHKSUMEND || a.CHKSUMVALUE != b.CHKSUMVALUE ||
      a.CHKSUMDIRTY != b.CHKSUMDIRTY || a.CURRBUFFER() != b.CURRBUFFER())
    return false;
  for (int n = 1; n <= 4; ++n)
    if (a.Buffer(n).Data != b.Buffer(n).Data || a.Buffer(n).Changed != b.Buffer(n).Changed)
      return false;
  // The slots hold their default occupants, each bound to its own state.
  const auto ra = a.GetRBUFFER(), rb = b.GetRBUFFER();
  const auto wa = a.GetWBUFFER(), wb = b.GetWBUFFER();
  return ra.fn == rb.fn && ra.block == rb.block && ra.ctx == &a && rb.ctx == &b && wa.fn == wb.fn &&
         wa.block == wb.block && wa.ctx == &a && wb.ctx == &b &&
         a.GetRBUFFERW().fn == b.GetRBUFFERW().fn && a.GetRBUFFERW().ctx == &a &&
         a.GetWBUFFERW().fn == b.GetWBUFFERW().fn && a.GetWBUFFERW().ctx == &a;
}

// What a target may check after a load, beyond the harness's own checks.
struct LoadOutcome {
  TransferResult result;
  const DataFiles& files;
  BufferState& buffer;
  const FileLoadOptions& options;
  const std::uint8_t* file;  // the file's contents (the input after its first byte)
  std::size_t file_size;
};
using LoadCheck = void (*)(const LoadOutcome& outcome);

// The long-lived state of a loader target.
class LoadHarness {
 public:
  LoadHarness() : buffer_(halt_, log_, messages_, texts_), fresh_(halt_, log_, messages_, texts_) {
    StartState(buffer_);
    StartState(fresh_);
  }

  // Loads the input (after its first byte, which picks the options) in
  // `format`; the load must end with a result code, the buffer within its
  // limit and the write slot restored; then `check`, when given.
  void Load(const std::uint8_t* data, std::size_t size, FileFormat format,
            LoadCheck check = nullptr) {
    if (size < 1) return;
    Reset();
    const std::uint8_t pick = data[0];
    fs_.SetContents(data + 1, size - 1);
    ResetProgress(progress_, (pick & 0x08) ? 7 : 0);
    FileServices services{buffer_, progress_, dialogs_, messages_, texts_,
                          clock_,  Pump{},    fs_,      &segment_, {}};
    FileLoadOptions options;
    options.NegativeOffsetOn = (pick & 0x10) != 0;
    options.NegativeOffset = (pick & 0x20) ? 0x100 : 0x10000;
    options.IntelHexInteractive = (pick & 0x40) != 0;
    options.EraseBeforeLoad = (pick & 0x80) != 0;
    NullFileHost host;
    DataFiles files(services, log_, host, options);
    const std::int32_t start = (pick & 0x04) ? 0x7F0 : 0;
    const TransferResult r = files.LoadFileIntoBuffer("in.dat", format, start, buffer_.CBSIZE - 1);
    if (r > kTransferCancelled) __builtin_trap();
    if (buffer_.CBSIZE > kBufferLimit || buffer_.GetWBUFFER().ctx != &buffer_) __builtin_trap();
    if (check != nullptr) check({r, files, buffer_, options, data + 1, size - 1});
  }

 private:
  // Back to the start state: buffer 1 at its start size (storage kept),
  // blank, every field as after StartState; then checked against a fresh one.
  void Reset() {
    for (int n = 2; n <= 4; ++n) buffer_.Buffer(n) = TBufferRec{};
    auto& data = buffer_.Buffer(1).Data;
    data.resize(static_cast<std::size_t>(kStartSize));
    std::fill(data.begin(), data.end(), static_cast<std::uint8_t>(BufferState::BLANKCONST & 0xFF));
    buffer_.Buffer(1).Changed = false;
    buffer_.BUFFCHANGED = false;
    buffer_.SELECTBUFFER(1);  // takes CBSIZE and the storage from buffer 1
    buffer_.CURRVIEW = fresh_.CURRVIEW;
    buffer_.BSIZE = fresh_.BSIZE;
    buffer_.BSTART = fresh_.BSTART;
    buffer_.BEND = fresh_.BEND;
    buffer_.BUFFERR = fresh_.BUFFERR;
    buffer_.BUFFPTR = fresh_.BUFFPTR;
    buffer_.CHKSUMSTART = fresh_.CHKSUMSTART;
    buffer_.CHKSUMEND = fresh_.CHKSUMEND;
    buffer_.CHKSUMVALUE = fresh_.CHKSUMVALUE;
    buffer_.CHKSUMDIRTY = fresh_.CHKSUMDIRTY;
    clock_.Set(0);
    if (!SameState(buffer_, fresh_)) __builtin_trap();
  }

  TrapHalt halt_;
  NullLogSink log_;
  NullMessageSink messages_;
  TextService texts_;
  BufferState buffer_;
  BufferState fresh_;  // never loaded into: what Reset must match
  MemoryFileSystem fs_;
  test::ScriptedProgress progress_;
  AnsweringDialogs dialogs_;
  FakeClock clock_;
  FixedSegment segment_;
};

inline void LoadOnce(const std::uint8_t* data, std::size_t size, FileFormat format,
                     LoadCheck check = nullptr) {
  static LoadHarness harness;
  harness.Load(data, size, format, check);
}

}  // namespace ks::fuzz
