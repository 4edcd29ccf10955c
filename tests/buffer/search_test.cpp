#include "buffer/search.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "support/buffer_rig.hpp"
#include "support/recording_dialogs.hpp"
#include "support/recording_sinks.hpp"

namespace ks {
namespace {

using Bytes = std::vector<std::uint8_t>;

TWordPoleData Pattern(std::initializer_list<std::uint16_t> words) {
  TWordPoleData d;
  for (auto w : words) d.Words[d.Count++] = w;
  return d;
}

// The windows with a scripted user.
class ScriptedWindows final : public SearchWindows {
 public:
  // The parameter dialog: what the user enters, or cancels.
  bool confirm = true;
  TWordPoleData search, replace;
  bool prompt = true, backward = false, entire_scope = false;
  std::deque<PromptAnswer> answers;  // prompt window, in order (then Escape)
  bool can_open = true;
  int cancel_search_at_pump = 0;     // the user presses Cancel in the search window at this pump
  int cancel_replace_all_after = 0;  // ... in the replace-all window after this many looks

  int pumps = 0, opened = 0, closed = 0, prompts = 0, replace_all_opened = 0;
  std::vector<std::string> counters;
  std::vector<bool> prompt_modes;
  SearchParamModel seen;

  bool RunParamDialog(SearchParamModel& m) override {
    seen = m;
    if (!confirm) return false;
    m.search = search;
    m.replace = replace;
    m.prompt = prompt;
    m.backward = backward;
    m.entire_scope = entire_scope;
    return m.Accept();
  }
  bool OpenSearchWindow() override {
    ++opened;
    return can_open;
  }
  void CloseSearchWindow() override { ++closed; }
  void SearchCounter(std::string_view t) override { counters.emplace_back(t); }
  void Pump() override { ++pumps; }
  bool TakeSearchCancel() override {
    return cancel_search_at_pump != 0 && pumps == cancel_search_at_pump;
  }
  PromptAnswer ReplacePrompt(bool replace_mode) override {
    ++prompts;
    prompt_modes.push_back(replace_mode);
    if (answers.empty()) return PromptAnswer::Escape;
    const PromptAnswer a = answers.front();
    answers.pop_front();
    return a;
  }
  void OpenReplaceAllWindow() override { ++replace_all_opened; }
  void CloseReplaceAllWindow() override {}
  bool TakeReplaceAllCancel() override {
    return cancel_replace_all_after > 0 && --cancel_replace_all_after == 0;
  }
};

class RecordingEditor final : public SearchEditor {
 public:
  std::vector<std::int32_t> moves;
  void MoveCursorTo(std::int32_t e) override { moves.push_back(e); }
  void Redraw() override {}
};

class SearchTest : public ::testing::Test, public test::BufferRig {
 protected:
  test::RecordingDialogs dialogs;
  ScriptedWindows windows;
  RecordingEditor editor;
  SearchAndReplace search{buf, windows, dialogs, texts};

  void Load(const Bytes& bytes, std::uint8_t view = kViewX8, std::int64_t size = 16) {
    buf.SETBUFFSIZE(size);
    buf.FILLBUFFER(0);
    for (std::size_t a = 0; a < bytes.size(); ++a)
      buf.WBUFFER(static_cast<std::int32_t>(a), bytes[a]);
    buf.CURRVIEW = view;
    buf.BSIZE = view == kViewX16 ? buf.CBSIZE / 2 : buf.CBSIZE;
  }
  Bytes Head(std::size_t n) {
    Bytes out;
    for (std::size_t a = 0; a < n; ++a) out.push_back(buf.RBUFFER(static_cast<std::int32_t>(a)));
    return out;
  }
  bool Finished() const {
    return std::find(dialogs.shown.begin(), dialogs.shown.end(), "Searching finished...") !=
           dialogs.shown.end();
  }
};

TEST_F(SearchTest, StepwiseReplaceResumesOneElementAfterTheMatch) {
  struct Case {
    const char* name;
    TWordPoleData from, to;
    Bytes want;
    int prompts;
  } cases[] = {
      // After the replacement at 0 the search resumes at 1, where "BA" does
      // not match, then at 2, beyond which the pattern no longer fits.
      {"AA -> AB over 41 41 41",
       Pattern({0x41, 0x41}),
       Pattern({0x41, 0x42}),
       {0x41, 0x42, 0x41, 0},
       1},
      // Resuming at 1 finds the "AA" the first replacement left there.
      {"AA -> BA over 41 41 41",
       Pattern({0x41, 0x41}),
       Pattern({0x42, 0x41}),
       {0x42, 0x42, 0x41, 0},
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Load({0x41, 0x41, 0x41}, kViewX8, 16);
    dialogs.shown.clear();
    editor.moves.clear();
    windows.prompts = 0;
    windows.search = c.from;
    windows.replace = c.to;
    windows.answers = {PromptAnswer::Yes, PromptAnswer::Yes, PromptAnswer::Yes};
    search.Hladaj(true, 3, 0, editor);
    EXPECT_EQ(Head(4), c.want);
    EXPECT_EQ(windows.prompts, c.prompts);
    EXPECT_TRUE(Finished());
  }
  EXPECT_EQ(windows.prompt_modes.front(), true);
  EXPECT_TRUE(halt.messages.empty());
}

struct FindCase {
  const char* name;
  std::uint8_t view;
  Bytes bytes;
  std::int32_t count, cursor;
  bool backward, entire;
  TWordPoleData pattern;
  std::vector<PromptAnswer> answers;
  std::vector<std::int32_t> moves;
  bool finished;
};

TEST_F(SearchTest, FindStepsThroughTheMatches) {
  const FindCase cases[] = {
      {"forward from 0 finds 0 first",
       kViewX8,
       {7, 7, 1, 7, 7},
       5,
       0,
       false,
       false,
       Pattern({7, 7}),
       {PromptAnswer::Yes, PromptAnswer::Yes},
       {0, 3},
       true},
      {"No leaves the cursor on the match, no notice",
       kViewX8,
       {0, 7, 7},
       3,
       0,
       false,
       false,
       Pattern({7}),
       {PromptAnswer::No},
       {1, 1},
       false},
      {"from the cursor",
       kViewX8,
       {7, 0, 7, 0, 7},
       5,
       1,
       false,
       false,
       Pattern({7}),
       {PromptAnswer::Yes, PromptAnswer::No},
       {2, 4, 4},
       false},
      // Backward over the entire scope starts at the end and compares only
      // where the pattern fits: 7 7 at 3 is found before 7 7 at 0.
      {"backward, entire scope",
       kViewX8,
       {7, 7, 0, 7, 7},
       5,
       2,
       true,
       true,
       Pattern({7, 7}),
       {PromptAnswer::Yes, PromptAnswer::Yes},
       {3, 0},
       true},
      {"backward from the cursor",
       kViewX8,
       {7, 0, 7, 0, 7},
       5,
       3,
       true,
       false,
       Pattern({7}),
       {PromptAnswer::Yes, PromptAnswer::Yes},
       {2, 0},
       true},
      // Text "AB" on a 16-bit view is the word 0x4142, stored as 42 41.
      {"word pattern under x16",
       kViewX16,
       {0x41, 0x42, 0x42, 0x41, 0, 0, 0x42, 0x41},
       4,
       0,
       false,
       true,
       Pattern({0x4142}),
       {PromptAnswer::Yes, PromptAnswer::Yes},
       {1, 3},
       true},
      {"pattern longer than the range",
       kViewX8,
       {7, 7},
       2,
       0,
       false,
       true,
       Pattern({7, 7, 7}),
       {},
       {},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Load(c.bytes, c.view);
    dialogs.shown.clear();
    editor.moves.clear();
    windows.search = c.pattern;
    windows.backward = c.backward;
    windows.entire_scope = c.entire;
    windows.answers.assign(c.answers.begin(), c.answers.end());
    search.Hladaj(false, c.count, c.cursor, editor);
    EXPECT_EQ(editor.moves, c.moves);
    EXPECT_EQ(Finished(), c.finished);
    EXPECT_EQ(windows.opened, windows.closed);
  }
  EXPECT_TRUE(halt.messages.empty());
}

TEST_F(SearchTest, ReplaceAllCountsAndPromptOff) {
  // Replace All at the first prompt replaces that match and all further ones,
  // the first match at 0 included.
  Load({1, 2, 0, 1, 2, 1, 2, 1});
  windows.search = Pattern({1, 2});
  windows.replace = Pattern({9, 9});
  windows.entire_scope = true;
  windows.answers = {PromptAnswer::ReplaceAll};
  int writes = 0;
  struct Ctx {
    WriteByteSlot next;
    int* writes;
  } ctx{buf.GetWBUFFER(), &writes};
  ScopedWriteSlot wrap(buf, {[](void* p, std::int32_t a, std::uint8_t v) {
                               auto* c = static_cast<Ctx*>(p);
                               ++*c->writes;
                               c->next.fn(c->next.ctx, a, v);
                             },
                             &ctx});
  ctx.next = wrap.Previous();
  search.Hladaj(true, 8, 5, editor);
  EXPECT_EQ(Head(9), (Bytes{9, 9, 0, 9, 9, 9, 9, 1, 0}));
  EXPECT_EQ(writes, 6);  // three matches of two bytes
  EXPECT_EQ(windows.replace_all_opened, 1);
  EXPECT_EQ(search.last_replaced, 5);
  EXPECT_EQ(editor.moves, (std::vector<std::int32_t>{0, 5}));
  EXPECT_TRUE(Finished());

  // Prompt off: one command replaces exactly one match and stays on it.
  Load({1, 2, 1, 2});
  dialogs.shown.clear();
  editor.moves.clear();
  windows.prompt = false;
  windows.entire_scope = false;
  windows.prompts = 0;
  search.Hladaj(true, 4, 0, editor);
  EXPECT_EQ(Head(4), (Bytes{9, 9, 1, 2}));
  EXPECT_EQ(windows.prompts, 0);
  EXPECT_EQ(editor.moves, (std::vector<std::int32_t>{0, 0}));
  EXPECT_FALSE(Finished());
}

TEST_F(SearchTest, ParameterDialogRulesAndRefusals) {
  Load({1, 2, 3}, kViewX16);
  // Cancelled, or an empty pattern: nothing happens.
  windows.confirm = false;
  EXPECT_FALSE(search.STARTSEARCH(0, 0, 7, 0));
  windows.confirm = true;
  windows.search = {};
  EXPECT_FALSE(search.STARTSEARCH(0, 0, 7, 0));
  EXPECT_EQ(windows.seen.PatternType(), TTypPola::TypSlovo);
  EXPECT_FALSE(windows.seen.AsciiLabelsEnabled());
  // Different lengths in replace mode keep the dialog open.
  windows.search = Pattern({1});
  windows.replace = Pattern({1, 2});
  EXPECT_FALSE(search.STARTSEARCH(1, 0, 7, 0));
  // Direction and origin are kept; patterns emptied and prompt on at every opening.
  windows.replace = Pattern({4});
  windows.backward = true;
  windows.prompt = false;
  ASSERT_TRUE(search.STARTSEARCH(1, 0, 7, 3));
  EXPECT_EQ(search.params.Position, 3);
  SearchParamModel again;
  again.Open(search.params, kViewX8);
  EXPECT_TRUE(again.backward);
  EXPECT_TRUE(again.prompt);
  EXPECT_EQ(again.search.Count, 0);
  EXPECT_EQ(again.PatternType(), TTypPola::TypBajt);
}

TEST_F(SearchTest, CancelInTheSearchWindowAsksAndCanGoOn) {
  // 40000 bytes, the match at the end: the loop looks at the window at
  // positions 0, 8192, 16384, ...
  Load({}, kViewX8, 40000);
  buf.WBUFFER(39990, 5);
  windows.search = Pattern({5});
  windows.entire_scope = true;
  ASSERT_TRUE(search.STARTSEARCH(0, 0, 39999, 0));
  windows.cancel_search_at_pump = 2;
  dialogs.window_answers = {0};  // No: go on from where it was
  EXPECT_EQ(search.FINDNEXT(), 39990);
  EXPECT_EQ(dialogs.sounds, std::vector<int>{kSoundQuestion});
  ASSERT_EQ(dialogs.windows.size(), 1u);
  EXPECT_EQ(dialogs.windows[0].question, "              Abort searching?");
  EXPECT_EQ(windows.counters.front(), "000000");
  EXPECT_EQ(windows.counters[1], "002000");
  EXPECT_EQ(windows.counters[2], "002000");  // started again at the same position
  EXPECT_EQ(windows.counters.back(), "008000");

  // Yes aborts with -2.
  search.params.Position = 0;
  windows.pumps = 0;
  dialogs.window_answers = {1};
  EXPECT_EQ(search.FINDNEXT(), kSearchAborted);
  // A search window that cannot be made ends the search.
  windows.can_open = false;
  EXPECT_EQ(search.FINDNEXT(), kSearchNoWindow);
  windows.can_open = true;

  // The prompt window's Escape stops a stepwise replace.
  Load({5, 5, 5});
  windows.answers = {PromptAnswer::Yes, PromptAnswer::Escape};
  windows.replace = Pattern({6});
  windows.cancel_search_at_pump = 0;
  editor.moves.clear();
  search.Hladaj(true, 3, 0, editor);
  EXPECT_EQ(Head(3), (Bytes{6, 5, 5}));
  EXPECT_EQ(editor.moves, (std::vector<std::int32_t>{0, 1, 1}));
}

TEST_F(SearchTest, ReplaceAllCanBeAbortedAfterAReplacement) {
  Bytes ones(10, 1);
  Load(ones);
  windows.search = Pattern({1});
  windows.replace = Pattern({2});
  windows.entire_scope = true;
  windows.answers = {PromptAnswer::ReplaceAll};
  windows.cancel_replace_all_after = 3;  // Cancel seen after the third replacement by REPLACEALLRUN
  dialogs.window_answers = {1};          // Yes: abort replacing
  search.Hladaj(true, 10, 0, editor);
  // The prompt replaced 0; the run replaced 1, 2 and 3 before the question.
  EXPECT_EQ(Head(6), (Bytes{2, 2, 2, 2, 1, 1}));
  ASSERT_FALSE(dialogs.windows.empty());
  EXPECT_EQ(dialogs.windows.back().question, "Do you wish to abort replacing?");
}

}  // namespace
}  // namespace ks
