/*
 * Keeps the log text as runs of equal boldness, passes each appended line to an optional pane view
 * and mirror stream, and bounds the total by trimming from the front. LogLine cuts and time-stamps
 * the text, trims once the length passes kMaxLength - kTrimMargin, then appends. TrimFront erases
 * kTrimChunk bytes, then everything up to the next CR LF within kLineSearch bytes, and has the
 * view reload all runs. length_ always equals the sum of the runs' sizes.
 */
#include "shell/log_model.hpp"

#include <cstdio>

namespace ks {

std::string TimeText(const std::tm& t) {
  char s[16];
  // Each field is taken modulo 100 so it prints as two digits; 9:05:07 gives "09:05:07".
  std::snprintf(s, sizeof s, "%02d:%02d:%02d", t.tm_hour % 100, t.tm_min % 100, t.tm_sec % 100);
  return s;
}

std::string DateText(const std::tm& t) {
  char s[24];
  // tm_mon counts from zero and tm_year from 1900, hence the offsets.
  std::snprintf(s, sizeof s, "%02d.%02d.%04d", t.tm_mday % 100, (t.tm_mon + 1) % 100,
                (t.tm_year + 1900) % 10000);
  return s;
}

namespace {

// The first `n` bytes of UTF-8 text, less the start of a character the cut
// would split.
std::string_view CutAtCharacter(std::string_view text, std::size_t n) {
  // Steps back over UTF-8 continuation bytes so the cut lands on a character's first byte; with a
  // two-byte character at bytes 254 and 255 and n of 255, n becomes 254.
  if (text.size() <= n) return text;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return text.substr(0, n);
}

}  // namespace

void LogModel::LogLine(std::string_view text, bool with_time, bool bold, bool end_line) {
  // The text is first cut to kMaxText bytes, and a timed line's text further to kMaxTimedText,
  // leaving room for the 8-character time and a blank.
  text = CutAtCharacter(text, kMaxText);
  std::string line;
  if (with_time) {
    line = TimeText(clock_.Now());
    line += ' ';
    line += CutAtCharacter(text, kMaxTimedText);
  } else {
    line = text;
  }
  // Taken before appending, so first is true only for the very first line written.
  const bool first = length_ == 0;
  // The check runs before this line is added, so its length does not count toward the limit.
  if (length_ > kMaxLength - kTrimMargin) TrimFront();
  if (end_line) line += "\r\n";

  // Consecutive lines of equal boldness merge into one run.
  if (!runs_.empty() && runs_.back().bold == bold)
    runs_.back().text += line;
  else
    runs_.push_back({line, bold});
  length_ += line.size();
  if (view_ != nullptr) view_->Append(line, bold, first);

  if (mirror_ != nullptr) {
    std::string out;
    out.reserve(line.size());
    // The mirror drops every CR, leaving LF line ends, and is flushed after each line.
    for (char c : line)
      if (c != '\r') out += c;
    std::fwrite(out.data(), 1, out.size(), mirror_);
    std::fflush(mirror_);
  }
}

void LogModel::TrimFront() {
  Erase(kTrimChunk);
  // Then up to and including the end of the line the cut fell into.
  std::size_t seen = 0;
  for (std::size_t r = 0; r < runs_.size() && seen < kLineSearch; ++r) {
    const std::string& t = runs_[r].text;
    for (std::size_t i = 0; i < t.size() && seen < kLineSearch; ++i, ++seen) {
      if (t[i] != '\r') continue;
      // CR LF may straddle two runs.
      const bool lf = i + 1 < t.size() ? t[i + 1] == '\n'
                                       : r + 1 < runs_.size() && !runs_[r + 1].text.empty() &&
                                             runs_[r + 1].text[0] == '\n';
      // With a CR at offset 10 followed by LF, 12 bytes are erased, through the LF; if no CR LF is
      // found within the search window, only the chunk is removed.
      if (lf && seen + 1 < kLineSearch) {
        Erase(seen + 2);
        // Moving r past the end stops the outer loop as well.
        r = runs_.size();
        break;
      }
    }
  }
  if (view_ != nullptr) view_->Reload(runs_);
}

void LogModel::Erase(std::size_t count) {
  // Whole runs are removed from the front, then the first remaining run is cut into; asking for
  // more than the log holds empties it.
  while (count > 0 && !runs_.empty()) {
    std::string& t = runs_.front().text;
    if (t.size() <= count) {
      count -= t.size();
      length_ -= t.size();
      runs_.erase(runs_.begin());
    } else {
      t.erase(0, count);
      length_ -= count;
      count = 0;
    }
  }
}

std::string LogModel::Text() const {
  std::string all;
  all.reserve(length_);
  for (const auto& r : runs_) all += r.text;
  return all;
}

std::string LogModel::PadRight(std::string_view s, std::size_t width, char fill) {
  std::string out(s);
  if (out.size() < width) out.append(width - out.size(), fill);
  return out;
}

std::string LogModel::PadLeft(std::string_view s, std::size_t width, char fill) {
  if (s.size() >= width) return std::string(s);
  return std::string(width - s.size(), fill) + std::string(s);
}

std::string LogModel::Centre(std::string_view s, std::size_t width, char fill) {
  if (s.size() >= width) return std::string(s);
  // An odd remainder puts the extra fill on the right: "ab" centred in 5 gets one fill on the left
  // and two on the right.
  const std::size_t left = (width - s.size()) / 2;
  return std::string(left, fill) + std::string(s) + std::string(width - s.size() - left, fill);
}

}  // namespace ks
