/*
 * Checks RunProcessEntry, which registers a window message, creates the running semaphore,
 * forwards command-line arguments and decides whether the program may start. RecordingEntry logs
 * each service call in order and answers the companion and NT questions from its fields. A refused
 * start shows one warning box and ends by closing the semaphore.
 */
#include "shell/process_entry.hpp"

#include <gtest/gtest.h>

#include "headless_driver.hpp"

namespace ks::test {
namespace {

class RecordingEntry final : public EntryServices {
 public:
  unsigned RegisterWindowMessage(std::string_view name) override {
    calls.push_back("RegisterWindowMessage " + std::string(name));
    return message;
  }
  void CreateRunningSemaphore(std::string_view name) override {
    calls.push_back("CreateRunningSemaphore " + std::string(name));
  }
  void CloseRunningSemaphore() override { calls.push_back("CloseRunningSemaphore"); }
  void CreateArgumentChannel() override { calls.push_back("CreateArgumentChannel"); }
  void ForwardCommandLine(const std::vector<std::string>& args) override {
    calls.push_back("ForwardCommandLine " + std::to_string(args.size()));
  }
  bool CompanionRunning(std::string_view) override { return companion; }
  bool IsNtFamily() override { return nt; }
  std::vector<std::string> calls;
  unsigned message = 7;
  bool companion = false, nt = true;
};

TEST(ProcessEntry, CompanionWarningAndForwarding) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool companion, nt;
    bool starts, forwards;
  };
  // A running companion blocks the start only on the NT family, unless Ignore_Zelkor is the first
  // argument. Arguments are forwarded whether or not the start goes ahead, as the last case shows.
  const Case cases[] = {
      {"alone", {}, false, true, true, false},
      {"with parameters", {"/X"}, false, true, true, true},
      {"companion on NT", {}, true, true, false, false},
      {"companion, not NT", {}, true, false, true, false},
      {"companion, Ignore_Zelkor", {"Ignore_Zelkor"}, true, true, true, true},
      {"companion, switch not first", {"/X", "IGNORE_ZELKOR"}, true, true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Trace trace;
    RecordingView boxes(trace);
    RecordingEntry entry;
    entry.companion = c.companion;
    entry.nt = c.nt;
    EXPECT_EQ(RunProcessEntry(entry, c.args, boxes), c.starts);
    // These two calls always open the sequence, in this order, whatever the case.
    EXPECT_EQ(entry.calls[0], "RegisterWindowMessage SIM_MESSAGE_");
    EXPECT_EQ(entry.calls[1], "CreateRunningSemaphore SimControlProgramForSimulators");
    const bool forwarded =
        std::find(entry.calls.begin(), entry.calls.end(),
                  "ForwardCommandLine " + std::to_string(c.args.size())) != entry.calls.end();
    EXPECT_EQ(forwarded, c.forwards);
    EXPECT_EQ(boxes.boxes.size(), c.starts ? 0u : 1u);
    if (!c.starts) {
      EXPECT_EQ(boxes.boxes[0].icon, "Warning");
      EXPECT_EQ(entry.calls.back(), "CloseRunningSemaphore");
    }
  }
  // Without the message, nothing is forwarded.
  Trace trace;
  RecordingView boxes(trace);
  RecordingEntry entry;
  // With message 0 the /X argument is not forwarded.
  entry.message = 0;
  RunProcessEntry(entry, {"/X"}, boxes);
  EXPECT_EQ(std::count(entry.calls.begin(), entry.calls.end(), "ForwardCommandLine 1"), 0);
}

}  // namespace
}  // namespace ks::test
