/*
 * Checks PRINTBUFFER, which shows a print dialog with a proposed address range, writes a dump of
 * that range through a PrintTarget and starts an editor on it. ScriptedPrintDialog plays scripted
 * OK and Cancel presses into the dialog model and calls the accept callback for each OK.
 * FakeTarget records each dump and editor start and answers from queues. The case table pairs the
 * presses and target answers with the expected result, dialog openings, target calls, sounds,
 * messages and the editor option left afterwards.
 */
#include "buffer/buffer_print.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "support/recording_dialogs.hpp"
#include "support/recording_sinks.hpp"

namespace ks {
namespace {

// One press of OK (with the fields set to these values) or Cancel.
struct Press {
  bool ok;
  std::int32_t start = 0, end = 0;
  std::string editor;
};

// Each Run plays presses until one closes the dialog (OK accepted) or
// cancels it.
class ScriptedPrintDialog final : public PrintDialogRunner {
 public:
  std::deque<Press> presses;
  std::vector<std::pair<std::int32_t, std::int32_t>> opened_with;  // range shown at each Run
  // Each OK copies its fields into the model and calls accept: true closes the dialog with
  // success, and false keeps it open for the next press. Cancel, or running out of presses, ends
  // this Run with false.
  bool Run(PrintDialogModel& m, const std::function<bool()>& accept) override {
    opened_with.emplace_back(m.start, m.end);
    while (!presses.empty()) {
      const Press p = presses.front();
      presses.pop_front();
      if (!p.ok) return false;
      m.start = p.start;
      m.end = p.end;
      m.editor = p.editor;
      if (accept()) return true;
    }
    return false;
  }
};

class FakeTarget final : public PrintTarget {
 public:
  std::deque<bool> dump_results, start_results;
  std::vector<std::string> calls;
  bool WriteDump(std::int32_t s, std::int32_t e, TSirkaSlova w) override {
    calls.push_back("dump " + std::to_string(s) + ".." + std::to_string(e) +
                    (w == TSirkaSlova::_16bitov ? " words" : " bytes"));
    // An empty queue answers true, so cases list only the answers that differ.
    const bool r = dump_results.empty() || dump_results.front();
    if (!dump_results.empty()) dump_results.pop_front();
    return r;
  }
  bool StartEditor(const std::string& option, std::string& shown) override {
    calls.push_back("start " + option);
    shown = option;
    const bool r = start_results.empty() || start_results.front();
    if (!start_results.empty()) start_results.pop_front();
    return r;
  }
};

// cbsize is the buffer size in bytes. opened_with lists the range the dialog showed each time Run
// was called, and informs and boxes count the messages expected.
struct PrintCase {
  const char* name;
  TSirkaSlova width;
  std::int32_t cbsize, start, end;
  std::vector<Press> presses;
  std::deque<bool> dumps, starts;
  bool result;
  std::vector<std::pair<std::int32_t, std::int32_t>> opened_with;
  std::vector<std::string> calls;
  std::vector<int> sounds;
  int informs, boxes;
  std::string option_after;
};

TEST(PrintBuffer, DialogDumpAndEditor) {
  // In the 16-bit case 0x80 bytes are 0x40 words, so the proposed end 0x87 is clamped to 0x3F. A
  // reversed range only sounds a warning and the dialog stays open, and a blank editor field keeps
  // the previous option. A failed dump shows a file error inside the same Run. An editor that
  // cannot start shows an error box and opens the dialog again, hence two entries in opened_with.
  // The editor field goes into option even when the dump then fails.
  const PrintCase cases[] = {
      {"proposed page printed and opened",
       TSirkaSlova::_8bitov,
       0x1000,
       0,
       0x10F,
       {{true, 0, 0x10F, "kate"}},
       {},
       {},
       true,
       {{0, 0x10F}},
       {"dump 0..271 bytes", "start kate"},
       {},
       0,
       0,
       "kate"},
      {"16-bit limits: half the bytes, the proposal clamped",
       TSirkaSlova::_16bitov,
       0x80,
       0x30,
       0x87,
       {{false, 0, 0, ""}},
       {},
       {},
       false,
       {{0x30, 0x3F}},
       {},
       {},
       0,
       0,
       "old"},
      {"reversed range: a sound, the dialog stays",
       TSirkaSlova::_8bitov,
       0x1000,
       0,
       0x10F,
       {{true, 5, 4, ""}, {true, 4, 5, " "}},
       {},
       {},
       true,
       {{0, 0x10F}},
       {"dump 4..5 bytes", "start old"},
       {kSoundWarning},
       0,
       0,
       "old"},
      {"failed dump: file access error, the dialog stays",
       TSirkaSlova::_8bitov,
       0x1000,
       0,
       0x10,
       {{true, 0, 0x10, "ed"}, {false, 0, 0, ""}},
       {false},
       {},
       false,
       {{0, 0x10}},
       {"dump 0..16 bytes"},
       {kSoundWarning},
       1,
       0,
       "ed"},
      {"editor that cannot start: error box, the dialog again",
       TSirkaSlova::_8bitov,
       0x1000,
       2,
       0x10,
       {{true, 2, 0x10, "nothere"}, {true, 2, 0x10, "kate"}},
       {},
       {false, true},
       true,
       {{2, 0x10}, {2, 0x10}},
       {"dump 2..16 bytes", "start nothere", "dump 2..16 bytes", "start kate"},
       {},
       0,
       1,
       "kate"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedPrintDialog dialog;
    dialog.presses.assign(c.presses.begin(), c.presses.end());
    FakeTarget target;
    target.dump_results = c.dumps;
    target.start_results = c.starts;
    test::RecordingDialogs dialogs;
    test::RecordingMessages messages;
    TextService texts;
    PrintDialogModel model;
    // PRINTBUFFER replaces this with a non-blank editor field it accepts; cancelling leaves it as
    // it is.
    std::string option = "old";
    EXPECT_EQ(PRINTBUFFER(c.start, c.end, c.width, c.cbsize, option, model, dialog, target, dialogs,
                          messages, texts),
              c.result);
    EXPECT_EQ(dialog.opened_with, c.opened_with);
    EXPECT_EQ(target.calls, c.calls);
    EXPECT_EQ(dialogs.sounds, c.sounds);
    EXPECT_EQ(static_cast<int>(dialogs.informs.size()), c.informs);
    if (c.informs > 0) {
      EXPECT_EQ(dialogs.informs[0], "File access error. (Press any key...)");
    }
    ASSERT_EQ(static_cast<int>(messages.boxes.size()), c.boxes);
    if (c.boxes > 0) {
      EXPECT_EQ(messages.boxes[0].caption, "Error");
      EXPECT_EQ(messages.boxes[0].text, "File \"nothere\" can not be executed...");
    }
    EXPECT_EQ(option, c.option_after);
  }
}

}  // namespace
}  // namespace ks
