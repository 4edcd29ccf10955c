#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "common/sinks.hpp"
#include "shell/wall_clock.hpp"

namespace ks {

// A stretch of log text with one bold setting.
struct LogRun {
  std::string text;
  bool bold = false;
};

// The log pane as the model sees it.
class LogPaneView {
 public:
  virtual ~LogPaneView() = default;
  // Adds text at the end; `first` marks the very first write (the pane sets
  // its paragraph format then).
  virtual void Append(std::string_view text, bool bold, bool first) = 0;
  // Replaces the whole content after the front was trimmed.
  virtual void Reload(const std::vector<LogRun>& runs) = 0;
};

// The log: the one place every subsystem writes its narration to. It keeps
// the text (lines end with CR LF) within the pane's maximum length by cutting
// a third of it from the front at a line boundary, and shows it through a
// LogPaneView. Each line can be mirrored to a stream (standard error).
class LogModel final : public LogSink {
 public:
  static constexpr std::size_t kMaxLength = 50000;
  static constexpr std::size_t kTrimMargin = 800;
  static constexpr std::size_t kTrimChunk = kMaxLength / 3;  // 16666
  static constexpr std::size_t kLineSearch = 2048;
  static constexpr std::size_t kMaxText = 255;
  static constexpr std::size_t kMaxTimedText = 233;

  explicit LogModel(WallClock& clock) : clock_(clock) {}

  void SetView(LogPaneView* view) { view_ = view; }
  // Every line is also written to `stream` (nullptr: no mirror).
  void SetMirror(std::FILE* stream) { mirror_ = stream; }

  void LogLine(std::string_view text, bool with_time = false, bool bold = false,
               bool end_line = true) override;

  const std::vector<LogRun>& Runs() const { return runs_; }
  std::string Text() const;
  std::size_t Length() const { return length_; }

  // Pad and centre helpers for log texts; a text already as long as the
  // width comes back unchanged.
  static std::string PadRight(std::string_view s, std::size_t width, char fill = ' ');
  static std::string PadLeft(std::string_view s, std::size_t width, char fill = ' ');
  static std::string Centre(std::string_view s, std::size_t width, char fill = ' ');

 private:
  void TrimFront();
  void Erase(std::size_t count);

  WallClock& clock_;
  LogPaneView* view_ = nullptr;
  std::FILE* mirror_ = nullptr;
  std::vector<LogRun> runs_;
  std::size_t length_ = 0;  // the insertion position: everything is appended
};

}  // namespace ks
