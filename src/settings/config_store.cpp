/*
 * Reads values through a cached window over the start of the file. The window is refilled whenever
 * the file name or the file's stamp changes. Writes either replace the whole file at once, or,
 * inside a batch, load the file once, collect every change in memory and replace the file at
 * CommitBatch. Each replacement marks the window invalid.
 */
#include "settings/config_store.hpp"

#include "settings/config_text.hpp"

namespace ks {
namespace {

constexpr std::string_view kFileNameMarker = "[endoffilename]\r\n\r\n";

}  // namespace

std::size_t ConfigStore::ReadLimit() const {
  // The window less the path, the marker and the terminating zero.
  const std::size_t prefix = file_.size() + kFileNameMarker.size();
  // A 13-character path plus the 19-byte marker makes a prefix of 32, so the limit is 12002 - 1 -
  // 32 = 11969. A path too long to leave room gives 0, and nothing is read.
  return prefix + 1 < kReadWindow ? kReadWindow - 1 - prefix : 0;
}

void ConfigStore::Refill() {
  window_file_ = file_;
  // The stamp is taken before the read. A change during the read then shows as a different stamp
  // on the next lookup, which refills the window.
  window_stamp_ = io_.Stamp(file_);
  window_valid_ = true;
  const std::size_t limit = ReadLimit();
  // One byte more than the limit tells whether the line at the limit is whole.
  if (limit == 0 || io_.ReadPrefix(file_, limit + 1, window_) != ReadStatus::kRead) window_.clear();
  window_.resize(ReadableConfigLength(window_, limit));
  // "_END_" on a line of its own ends what the reader sees.
  window_.resize(VisibleConfigEnd(window_));
}

std::string ConfigStore::ReadConfigValue(std::string_view section, std::string_view key) {
  if (!window_valid_ || window_file_ != file_ || io_.Stamp(file_) != window_stamp_) Refill();
  return FindConfigValue(window_, 0, section, key);
}

std::vector<std::string> ConfigStore::EntriesBeyondReadLimit() {
  const std::size_t limit = ReadLimit();
  std::string content;
  // Reads up to 16 MiB. A file no longer than the limit is read whole, so it has no missed
  // entries.
  if (io_.ReadPrefix(file_, kMaxWriteSize, content) != ReadStatus::kRead || content.size() <= limit)
    return {};
  return ConfigEntriesFrom(content, ReadableConfigLength(content, limit));
}

bool ConfigStore::LoadForWrite(std::string& content) {
  content.clear();
  // Reading one byte past the maximum shows that a file is too large; such a file fails rather
  // than being rewritten cut short.
  switch (io_.ReadPrefix(file_, kMaxWriteSize + 1, content)) {
    case ReadStatus::kMissing: content.clear(); return true;
    case ReadStatus::kFailed: return false;
    case ReadStatus::kRead: return content.size() <= kMaxWriteSize;
  }
  return false;
}

bool ConfigStore::WriteConfigValue(std::string_view section, std::string_view key,
                                   std::string_view value) {
  if (file_.empty()) {
    if (batch_) batch_ok_ = false;
    return false;
  }
  if (batch_) {
    // A write to a different file name within the same batch makes the whole batch fail.
    if (batch_loaded_ && batch_file_ != file_) batch_ok_ = false;  // one file per batch
    if (!batch_ok_) return false;
    if (!batch_loaded_) {
      batch_file_ = file_;
      batch_loaded_ = true;
      if (!LoadForWrite(batch_content_)) {
        batch_ok_ = false;
        return false;
      }
    }
    std::optional<std::string> next = ApplyConfigWrite(batch_content_, section, key, value);
    if (!next) return false;  // this entry only; the rest of the batch goes on
    batch_content_ = std::move(*next);
    return true;
  }
  std::string content;
  if (!LoadForWrite(content)) return false;
  const std::optional<std::string> next = ApplyConfigWrite(content, section, key, value);
  if (!next) return false;
  const bool ok = ReplaceFileContents(io_, file_, *next);
  // The window is marked invalid even on success, because a rewrite might leave the stamp
  // unchanged.
  window_valid_ = false;
  return ok;
}

void ConfigStore::BeginBatch() {
  batch_ = true;
  batch_ok_ = true;
  batch_loaded_ = false;
  batch_file_.clear();
  batch_content_.clear();
}

bool ConfigStore::CommitBatch() {
  if (!batch_) return false;
  batch_ = false;
  bool ok = batch_ok_;
  // A batch with no writes never loaded the file, so the commit succeeds without touching it.
  if (ok && batch_loaded_) ok = ReplaceFileContents(io_, batch_file_, batch_content_);
  window_valid_ = false;
  batch_content_.clear();
  return ok;
}

}  // namespace ks
