#include "files/text_reader.hpp"

#include <cstring>

#include "files/hex_digits.hpp"
#include "files/transfer.hpp"

namespace ks {

TextReader::TextReader(std::unique_ptr<InputFile> file, std::size_t max_len, std::size_t block)
    : file_(std::move(file)), max_len_(max_len), max_block_(block < 1 ? 1 : block) {}

bool TextReader::Fill() {
  if (eof_ || error_ != 0) return false;
  // Everything read so far has been consumed (a line that spans blocks is
  // gathered in line_ first), so the block can be replaced by a larger one.
  if (block_size_ < max_block_) {
    constexpr std::size_t kFirstBlock = 512;
    block_size_ = block_size_ == 0 ? kFirstBlock : block_size_ * 2;
    if (block_size_ > max_block_) block_size_ = max_block_;
    block_.reset(new char[block_size_]);
  }
  const std::int64_t n = file_->Read(block_.get(), block_size_, error_);
  if (n < 0) {
    if (error_ == 0) error_ = kErrOther;
    return false;
  }
  if (n == 0) {
    eof_ = true;
    return false;
  }
  pos_ = 0;
  end_ = static_cast<std::size_t>(n);
  return true;
}

bool TextReader::AtEnd() {
  if (pos_ < end_) return false;
  if (Fill()) return false;
  return error_ == 0;
}

bool TextReader::NextLine(std::string_view& line) {
  if (pos_ >= end_ && !Fill()) return false;
  // Fast path: the whole line lies in the block.
  const char* start = block_.get() + pos_;
  const void* nl = std::memchr(start, '\n', end_ - pos_);
  if (nl != nullptr) {
    std::size_t len = static_cast<std::size_t>(static_cast<const char*>(nl) - start);
    pos_ += len + 1;
    if (len > 0 && start[len - 1] == '\r') --len;
    cut_ = len > max_len_;
    line = std::string_view(start, cut_ ? max_len_ : len);
    return true;
  }
  // The line continues in the next block(s): gather up to max_len + 1
  // characters (one more to see a CR before the LF), discard the rest.
  line_.clear();
  if (line_.capacity() < max_len_ + 1) line_.reserve(max_len_ + 1);
  std::size_t total = 0;  // characters of the line, kept or not
  bool ended = false;
  for (;;) {
    if (pos_ >= end_ && !Fill()) break;  // end of file (or error) ends the line
    const char* p = block_.get() + pos_;
    const std::size_t avail = end_ - pos_;
    const void* hit = std::memchr(p, '\n', avail);
    const std::size_t take =
        hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - p) : avail;
    const std::size_t room = max_len_ + 1 - line_.size();
    line_.insert(line_.end(), p, p + (take < room ? take : room));
    total += take;
    pos_ += take;
    if (hit) {
      ++pos_;
      ended = true;
      break;
    }
    if (!skip_rest_ && line_.size() > max_len_) break;
  }
  if (ended && total == line_.size() && !line_.empty() && line_.back() == '\r') line_.pop_back();
  if (error_ != 0 && line_.empty()) return false;
  cut_ = line_.size() > max_len_;
  line = std::string_view(line_.data(), cut_ ? max_len_ : line_.size());
  return true;
}

TransferResult TextReader::EndOfLoad(Transfer& t, LineCode code) {
  t.CloseProgress();
  return code == kLineCancelled ? kTransferCancelled : kTransferFailed;
}

std::string_view TrimTrailingNonHex(std::string_view line) {
  while (line.size() >= 2 && !hex::IsDigit(line.back())) line.remove_suffix(1);
  return line;
}

LineCode TextReader::ReadTextLine(Transfer& t, std::string_view& line) {
  const bool got = NextLine(line);
  ++t.state.line_count;
  if (t.CancelPending()) {
    t.CancelPause();
    return kLineCancelled;
  }
  if (!got && error_ != 0) {
    t.ReadError(error_);
    return kLineError;
  }
  if (!got || line.empty()) {
    t.ShowPointers();
    return kLineEmpty;
  }
  t.state.byte_count += static_cast<std::int64_t>(line.size());
  t.ShowPointers();
  line = TrimTrailingNonHex(line);
  return kLineReady;
}

}  // namespace ks
