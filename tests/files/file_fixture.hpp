/*
 * Shared fixture for the file tests: FilesTest builds a whole program state (buffer, progress,
 * dialogs, services, host, load options and the DataFiles under test) around a temporary folder,
 * with helpers that write files, read bytes back and search the recorded messages.
 * FaultyFileSystem passes every call to the real POSIX file system but can fail reads or writes
 * after a set number of bytes, fail creation, or report a chosen free space. FakeHost keeps recent
 * files and directory history in vectors, and SegmentAnswer returns a set segment while counting
 * the questions.
 */
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "buffer/buffer_state.hpp"
#include "files/data_files.hpp"
#include "platform/posix_file_system.hpp"
#include "support/buffer_rig.hpp"
#include "support/recording_dialogs.hpp"
#include "support/recording_sinks.hpp"
#include "support/scripted_progress.hpp"
#include "support/temp_folder.hpp"

namespace ks::test {

// The real file system with injectable faults.
class FaultyFileSystem final : public FileSystem {
 public:
  // A write that would pass this count writes what still fits and then fails; -1 leaves output
  // files unwrapped.
  std::int64_t fail_write_after = -1;  // bytes written before writes fail
  // Reads are cut at this count, and the read after it returns -1 with read_error; -1 means no
  // limit.
  std::int64_t fail_read_after = -1;   // bytes read before reads fail
  int read_error = kErrOther;
  // -2 is the marker for asking the real file system; any other value, -1 included, is returned as
  // it is.
  std::int64_t free_space = -2;  // -2: the real value
  int create_error = 0;          // creation fails with this error
  // Each FailingInput holds a reference to this counter, so the fixture must outlive every file it
  // opens; nothing here resets it.
  std::int64_t bytes_read = 0;   // by every file opened for reading
  PosixFileSystem real;

  std::unique_ptr<InputFile> OpenRead(const std::string& path, int& error) override {
    auto f = real.OpenRead(path, error);
    if (!f) return f;
    // Every opened file is wrapped, even with no fault set, so that bytes_read counts all reads;
    // no limit becomes INT64_MAX.
    return std::make_unique<FailingInput>(
        std::move(f), fail_read_after < 0 ? INT64_MAX : fail_read_after, read_error, bytes_read);
  }
  // A nonzero create_error fails creation before the real file system is called, so no file
  // appears in the folder.
  std::unique_ptr<OutputFile> CreateOutput(const std::string& path, int& error) override {
    if (create_error != 0) {
      error = create_error;
      return nullptr;
    }
    auto f = real.CreateOutput(path, error);
    if (!f || fail_write_after < 0) return f;
    return std::make_unique<FailingOutput>(std::move(f), fail_write_after);
  }
  std::int64_t FreeSpace(const std::string& p) override {
    return free_space == -2 ? real.FreeSpace(p) : free_space;
  }
  std::int64_t FileSize(const std::string& p) override { return real.FileSize(p); }
  std::int64_t ModificationTime(const std::string& p) override { return real.ModificationTime(p); }
  bool Exists(const std::string& p) override { return real.Exists(p); }
  bool Remove(const std::string& p) override { return real.Remove(p); }
  std::string Resolve(const std::string& p) override { return real.Resolve(p); }

 private:
  class FailingInput final : public InputFile {
   public:
    FailingInput(std::unique_ptr<InputFile> f, std::int64_t left, int err, std::int64_t& count)
        : f_(std::move(f)), left_(left), err_(err), count_(count) {}
    std::int64_t Read(void* buf, std::size_t n, int& error) override {
      if (left_ <= 0) {
        error = err_;
        return -1;
      }
      // The read is shortened to what is left: with fail_read_after 3000 and 4096-byte reads, the
      // first returns at most 3000 bytes, and once the count is used up the next read fails.
      if (static_cast<std::int64_t>(n) > left_) n = static_cast<std::size_t>(left_);
      const std::int64_t r = f_->Read(buf, n, error);
      if (r > 0) {
        left_ -= r;
        count_ += r;
      }
      if (r == 0) left_ = 1;  // the end of the file stays the end
      return r;
    }

   private:
    std::unique_ptr<InputFile> f_;
    std::int64_t left_;
    int err_;
    std::int64_t& count_;
  };
  class FailingOutput final : public OutputFile {
   public:
    FailingOutput(std::unique_ptr<OutputFile> f, std::int64_t left)
        : f_(std::move(f)), left_(left) {}
    // After the first overflowing write left_ is 0, so every later write with bytes fails at once
    // without reaching the file, while a zero-length write still passes through.
    bool Write(const void* buf, std::size_t n, int& error) override {
      if (static_cast<std::int64_t>(n) > left_) {
        // Disk full: what fits is written, then the write fails.
        if (left_ > 0) f_->Write(buf, static_cast<std::size_t>(left_), error);
        left_ = 0;
        error = kErrOther;
        return false;
      }
      left_ -= static_cast<std::int64_t>(n);
      return f_->Write(buf, n, error);
    }
    bool Commit(int& error) override { return f_->Commit(error); }
    void Discard() override { f_->Discard(); }

   private:
    std::unique_ptr<OutputFile> f_;
    std::int64_t left_;
  };
};

class FakeHost final : public FileHost {
 public:
  DeviceWindow ActiveDevice() override { return device; }
  // Each new entry goes to the front, so RecentFile(1) returns the latest one.
  void RecordRecentFile(const RecentFileEntry& e) override { recent.insert(recent.begin(), e); }
  // Indices are 1-based; 0, negatives and any past the list give false and leave e untouched.
  bool RecentFile(int index, RecentFileEntry& e) override {
    if (index < 1 || index > static_cast<int>(recent.size())) return false;
    e = recent[static_cast<std::size_t>(index - 1)];
    return true;
  }
  void AddToDirectoryHistory(const std::string& dir) override { history.push_back(dir); }
  std::string StartupDirectory() override { return "/start"; }
  std::string ProgramName() override { return "kestrosim"; }
  DeviceWindow device;
  std::vector<RecentFileEntry> recent;
  std::vector<std::string> history;
};

class SegmentAnswer final : public SegmentPrompt {
 public:
  // Every question is counted in asked and answered with value; ok false reports a cancelled
  // question.
  bool AskNewSegment(std::uint16_t& segment) override {
    ++asked;
    segment = value;
    return ok;
  }
  std::uint16_t value = 0;
  bool ok = true;
  int asked = 0;
};

// A fresh program state around a temporary folder.
class FilesTest : public ::testing::Test, public test::BufferRig {
 protected:
  // The buffer starts at 2048 bytes, and BSIZE and BEND cover all of it, so Load with its default
  // end reaches the whole buffer.
  FilesTest() {
    buffer.SETBUFFSIZE(2048);
    buffer.BSIZE = buffer.CBSIZE;
    buffer.BEND = buffer.CBSIZE - 1;
    services.segment_prompt = &segment;
    // The user confirms what the loaders ask.
    dialogs.window_answer = 1;
    dialogs.continue_answer = "Y";
  }

  std::string Path(const std::string& name) const { return dir.File(name); }
  std::string Write(const std::string& name, const std::string& content) {
    return dir.Write(name, content);
  }
  std::string Write(const std::string& name, const std::vector<std::uint8_t>& content) {
    return dir.Write(name, content);
  }
  static std::string Read(const std::string& path) { return ReadBytes(path); }
  std::vector<std::uint8_t> Bytes(std::int32_t from, std::int32_t n) {
    std::vector<std::uint8_t> v;
    for (std::int32_t i = 0; i < n; ++i) v.push_back(buffer.RBUFFER(from + i));
    return v;
  }
  void Fill(std::int32_t from, const std::vector<std::uint8_t>& bytes) {
    // Sets the buffer size to from plus the byte count before writing; for example, Fill(0x0FFF8,
    // 16 bytes) asks for 0x10008.
    buffer.SETBUFFSIZE(from + static_cast<std::int64_t>(bytes.size()));
    for (std::size_t i = 0; i < bytes.size(); ++i)
      buffer.WBUFFER(from + static_cast<std::int32_t>(i), bytes[i]);
  }
  bool Informed(const std::string& text) const {
    for (const auto& s : dialogs.informs)
      if (s == text) return true;
    return false;
  }
  bool StatusShown(const std::string& text) const {
    for (const auto& s : progress.messages)
      if (s == text) return true;
    return false;
  }
  // Files left in the folder (temporary output files included).
  std::vector<std::string> Listing() const {
    const auto names = dir.Entries();
    return {names.begin(), names.end()};
  }

  TransferResult Load(const std::string& path, FileFormat f, std::int32_t start = 0,
                      std::int32_t end = -2) {
    // An end of -2 is the default marker for BSIZE - 1, read at the call, so a BSIZE changed by
    // the test is used.
    return files.LoadFileIntoBuffer(path, f, start, end == -2 ? buffer.BSIZE - 1 : end);
  }

  TempFolder dir{"ks-files"};
  BufferState& buffer = buf;
  ScriptedProgress progress;
  RecordingDialogs dialogs;
  FakeClock clock;
  FaultyFileSystem fs;
  SegmentAnswer segment;
  // services takes references to buffer, progress, dialogs, clock and fs, and files takes them to
  // services, host and options; those declared here sit above their users so they are built first,
  // and moving one below would hand over an unbuilt object.
  FileServices services{buffer, progress, dialogs, messages, texts, clock, Pump{}, fs, nullptr, {}};
  FileLoadOptions options;
  FakeHost host;
  DataFiles files{services, log, host, options};
};

// Texts the loaders show, compared whole by the tests: the wait prompt that follows a warning, the
// incomplete-load warning and the error-line status.
inline constexpr const char* kWait = "Press (your favourite) key to continue";
inline constexpr const char* kNotAll = "Warning: The file wasn't loaded all";
inline constexpr const char* kErrorLine = "Error line in current file";

}  // namespace ks::test
