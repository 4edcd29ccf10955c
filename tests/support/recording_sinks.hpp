/*
 * Sinks that record halts, log lines and error boxes instead of acting on them; each call appends
 * one entry to a public vector, in call order, so a test reads afterwards what the code asked for.
 */
#pragma once

#include <string>
#include <vector>

#include "common/sinks.hpp"

namespace ks::test {

// Records halts instead of ending the process.
class RecordingHalt final : public HaltHandler {
 public:
  // Halt returns to its caller here, so code after a halt goes on running in a test.
  void Halt(const std::string& message) override { messages.push_back(message); }
  std::vector<std::string> messages;
};

struct LoggedLine {
  std::string text;
  bool with_time, bold, end_line;
};

class RecordingLog final : public LogSink {
 public:
  void LogLine(std::string_view text, bool with_time, bool bold, bool end_line) override {
    lines.push_back({std::string(text), with_time, bold, end_line});
  }
  std::vector<LoggedLine> lines;
};

struct ShownBox {
  std::string caption, text;
  bool log;
};

class RecordingMessages final : public MessageSink {
 public:
  void ErrorBox(std::string_view caption, std::string_view text, bool log) override {
    boxes.push_back({std::string(caption), std::string(text), log});
  }
  // Each call appends its flag, so the sequence shows whether every busy cursor turned on was
  // turned off again.
  void BusyCursor(bool on) override { cursor_changes.push_back(on); }
  std::vector<ShownBox> boxes;
  std::vector<bool> cursor_changes;
};

}  // namespace ks::test
