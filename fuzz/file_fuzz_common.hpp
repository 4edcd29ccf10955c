// Shared harness of the data file fuzz targets: the file lives in memory, the
// buffer is capped at 1 MiB and an address outside it traps.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "buffer/buffer_state.hpp"
#include "files/data_files.hpp"
#include "support/recording_dialogs.hpp"
#include "support/scripted_progress.hpp"

namespace ks::fuzz {

class MemoryFile final : public InputFile {
 public:
  MemoryFile(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::int64_t Read(void* buf, std::size_t n, int&) override {
    const std::size_t k = std::min(n, size_ - pos_);
    std::memcpy(buf, data_ + pos_, k);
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
  MemoryFileSystem(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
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
  const std::uint8_t* data_;
  std::size_t size_;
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

inline constexpr std::int64_t kBufferLimit = 1 << 20;

// Loads the input (after its first byte, which picks the options) in
// `format`; the load must end with a result code, the buffer within its
// limit and the write slot restored.
inline void LoadOnce(const std::uint8_t* data, std::size_t size, FileFormat format) {
  if (size < 1) return;
  const std::uint8_t pick = data[0];
  MemoryFileSystem fs(data + 1, size - 1);
  TrapHalt halt;
  NullLogSink log;
  NullMessageSink messages;
  TextService texts;
  BufferState buffer(halt, log, messages, texts);
  buffer.SetAllocationLimit(kBufferLimit);
  buffer.SETBUFFSIZE(2048);
  buffer.BSIZE = buffer.CBSIZE;
  test::ScriptedProgress progress;
  progress.cancel_every_poll = (pick & 0x08) ? 7 : 0;
  test::RecordingDialogs dialogs;
  dialogs.window_answer = 0;
  dialogs.continue_answer = "Y";
  FakeClock clock;
  FixedSegment segment;
  FileServices services{buffer, progress, dialogs, messages, texts,
                        clock,  Pump{},   fs,      &segment, {}};
  FileLoadOptions options;
  options.NegativeOffsetOn = (pick & 0x10) != 0;
  options.NegativeOffset = (pick & 0x20) ? 0x100 : 0x10000;
  options.IntelHexInteractive = (pick & 0x40) != 0;
  options.EraseBeforeLoad = (pick & 0x80) != 0;
  NullFileHost host;
  DataFiles files(services, log, host, options);
  const std::int32_t start = (pick & 0x04) ? 0x7F0 : 0;
  const TransferResult r = files.LoadFileIntoBuffer("in.dat", format, start, buffer.CBSIZE - 1);
  if (r > kTransferCancelled) __builtin_trap();
  if (buffer.CBSIZE > kBufferLimit || buffer.GetWBUFFER().ctx != &buffer) __builtin_trap();
}

}  // namespace ks::fuzz
