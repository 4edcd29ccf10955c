/*
 * Runs find and replace over the current buffer's elements, in the width of the buffer's view.
 * STARTSEARCH fills params and runs the parameter dialog through SearchParamModel. FINDNEXT drives
 * SearchLoop, which reads elements in runs covering up to 8192 positions, compares the pattern and
 * looks at the search window between runs. REPLACESTEP asks at each match, and REPLACEALLRUN
 * replaces the rest without asking. Hladaj ties these together for the editor; all of them share
 * params, whose Position, Finished and ReplaceAll carry the state from one call to the next.
 */
#include "buffer/search.hpp"

#include <algorithm>

namespace ks {
namespace {

// Six uppercase hex digits of the low 24 bits, taken as unsigned: 0x1A2B gives "001A2B", and
// higher bits are dropped.
std::string Hex6(std::int32_t v) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string s(6, '0');
  auto u = static_cast<std::uint32_t>(v);
  for (int i = 5; i >= 0; --i, u >>= 4) s[static_cast<std::size_t>(i)] = kDigits[u & 0xF];
  return s;
}

}  // namespace

void SearchParamModel::Open(const TSearchParams& params, std::uint8_t view) {
  mode_ = params.Mode;
  type_ = view == kViewX16 ? TTypPola::TypSlovo : TTypPola::TypBajt;
  search = {};
  replace = {};
  prompt = true;
  backward = params.Backward;
  entire_scope = params.EntireScope;
}

bool SearchParamModel::Accept() const {
  // Only replace mode needs equal lengths, since WriteReplacement writes ReplacePattern.Count
  // elements over a match of SearchPattern.Count; find mode accepts any pair.
  return !(mode_ == 1 && search.Count != replace.Count);
}

bool SearchParamModel::Apply(TSearchParams& params) const {
  if (search.Count == 0) return false;
  params.SearchPattern = search;
  params.ReplacePattern = replace;
  params.Prompt = prompt;
  params.Backward = backward;
  params.EntireScope = entire_scope;
  params.Finished = false;
  // With entire scope the search starts at the range end going backward, or at the range start
  // going forward; otherwise Position stays where STARTSEARCH put it.
  if (entire_scope) params.Position = backward ? params.RangeEnd : params.RangeStart;
  return true;
}

bool SearchAndReplace::STARTSEARCH(std::uint8_t mode, std::int32_t range_start,
                                   std::int32_t range_end, std::int32_t position) {
  params.Mode = mode;
  params.RangeStart = range_start;
  params.RangeEnd = range_end;
  params.Position = position;
  params.ReplaceAll = false;
  // A fresh start: the replace-all and end state of the previous search are not carried over.
  params.Finished = false;
  SearchParamModel model;
  model.Open(params, buffer_.CURRVIEW);
  // False on Cancel in the dialog, or from Apply when the search pattern is empty.
  if (!windows_.RunParamDialog(model)) return false;
  return model.Apply(params);
}

void SearchAndReplace::Step() {
  const std::int32_t n = params.SearchPattern.Count;
  if (params.Backward) {
    --params.Position;
    // Backward, the end is passing below RangeStart; a pattern that would run past RangeEnd is
    // rejected by SearchLoop's bounds test instead.
    if (params.Position < params.RangeStart) params.Finished = true;
  } else {
    ++params.Position;
    // Forward, the end comes once the pattern's last element would lie past RangeEnd: with
    // RangeEnd 99 and a 4-element pattern, Position 97 ends it (97 + 3 = 100). The 64-bit sum
    // cannot overflow near the int32 limit.
    if (std::int64_t{params.Position} + n - 1 > params.RangeEnd) params.Finished = true;
  }
}

void SearchAndReplace::WriteReplacement(std::int32_t at) {
  for (int i = 0; i < params.ReplacePattern.Count; ++i)
    buffer_.WBUFFERV(at + i, params.ReplacePattern.Words[i]);
}

bool SearchAndReplace::MatchesAt(std::int32_t position) {
  const std::int32_t n = params.SearchPattern.Count;
  if (n <= 0 || std::int64_t{position} + n - 1 > params.RangeEnd) return false;
  for (std::int32_t i = 0; i < n; ++i)
    if (buffer_.RBUFFERV(position + i) != params.SearchPattern.Words[i]) return false;
  return true;
}

void SearchAndReplace::ReadElements(std::int32_t first, std::int32_t last) {
  words_.clear();
  if (last < first) return;
  const std::int32_t count = last - first + 1;
  words_.resize(static_cast<std::size_t>(count));
  if (buffer_.CURRVIEW == kViewX16) {
    bytes_.resize(static_cast<std::size_t>(count) * 2);
    // 16-bit view: element i is bytes 2i and 2i + 1 of the byte slot, low byte first, so bytes
    // 0x34, 0x12 give 0x1234.
    buffer_.RBUFFERBLOCK(2 * first, bytes_.data(), 2 * count);
    for (std::size_t i = 0; i < words_.size(); ++i)
      words_[i] = static_cast<std::uint16_t>(bytes_[2 * i] | bytes_[2 * i + 1] << 8);
  } else {
    bytes_.resize(static_cast<std::size_t>(count));
    buffer_.RBUFFERBLOCK(first, bytes_.data(), count);
    // 8-bit view: each byte is widened to a word.
    std::copy(bytes_.begin(), bytes_.end(), words_.begin());
  }
}

bool SearchAndReplace::SearchLoop() {
  const std::int32_t n = params.SearchPattern.Count;
  const std::uint16_t* pat = params.SearchPattern.Words;
  while (!params.Finished) {
    // A look at the windows at the first position and every 8192nd after.
    windows_.SearchCounter(Hex6(params.Position));
    windows_.Pump();
    // During replace-all the search window is not open, so its cancel is not asked for;
    // REPLACEALLRUN checks its own window instead.
    if (!params.ReplaceAll && windows_.TakeSearchCancel()) return false;
    // The next positions, at most 8192, compared against elements read in
    // one run.
    const std::int64_t p = params.Position;
    std::int64_t first, last;
    if (params.Backward) {
      // Backward, this run covers positions p down to p - 8191 (not below RangeStart), and
      // elements are read up to p + n - 1 so a match at p is complete.
      first = std::max<std::int64_t>(p - (kSearchPumpEvery - 1), params.RangeStart);
      last = std::min<std::int64_t>(p + n - 1, params.RangeEnd);
    } else {
      first = p;
      // Forward, positions p to p + 8191 need elements up to p + 8191 + n - 1, clamped to
      // RangeEnd.
      last = std::min<std::int64_t>(p + kSearchPumpEvery - 1 + n - 1, params.RangeEnd);
    }
    ReadElements(static_cast<std::int32_t>(first), static_cast<std::int32_t>(last));
    for (int k = 0; k < kSearchPumpEvery && !params.Finished; ++k) {
      const std::int64_t q = params.Position;
      // A position whose pattern would reach past the elements read is not compared; after the
      // clamping these are the positions where the pattern cannot fit in the range.
      if (q >= first && q + n - 1 <= last) {
        const std::uint16_t* at = words_.data() + (q - first);
        // On a match Position is left on it and the function returns at once; otherwise Step moves
        // on and may set Finished.
        if (at[0] == pat[0] && std::equal(pat + 1, pat + n, at + 1)) return true;
      }
      Step();
    }
  }
  return true;
}

std::int32_t SearchAndReplace::FINDNEXT() {
  for (;;) {
    const bool window = !params.ReplaceAll;
    if (window && !windows_.OpenSearchWindow()) return kSearchNoWindow;
    const bool ended = SearchLoop();
    if (window) windows_.CloseSearchWindow();
    // kSearchExhausted when the range is used up, otherwise the match position.
    if (ended) return params.Finished ? kSearchExhausted : params.Position;
    // Cancelled in the search window.
    dialogs_.EventSound(kSoundQuestion);
    // Answer 1 aborts; any other answer reopens the search window and resumes at the unchanged
    // Position.
    if (dialogs_.ShowMessageWindow(texts_.Translate("Question"), "", "",
                                   texts_.Translate(kAbortSearching)) == 1)
      return kSearchAborted;
  }
}

bool SearchAndReplace::REPLACESTEP() {
  params.ReplaceAll = false;
  const bool replace = params.Mode == 1;
  // Without the prompt in replace mode, the match is replaced and false ends the caller's loop,
  // with Position not stepped.
  if (!params.Prompt && replace) {
    WriteReplacement(params.Position);
    return false;
  }
  switch (windows_.ReplacePrompt(replace)) {
    case PromptAnswer::Yes:
      if (replace) WriteReplacement(params.Position);
      Step();
      return true;
    case PromptAnswer::No:
      // In find mode No stops the search; in replace mode it skips this match.
      if (!replace) return false;
      Step();
      return true;
    case PromptAnswer::ReplaceAll:
      if (!replace) return false;
      WriteReplacement(params.Position);
      // From here Hladaj's loop hands over to REPLACEALLRUN, and with Prompt off a later
      // REPLACESTEP replaces without asking.
      params.ReplaceAll = true;
      params.Prompt = false;
      Step();
      return true;
    case PromptAnswer::Abort:
    case PromptAnswer::Escape:
    default: return false;
  }
}

std::int32_t SearchAndReplace::REPLACEALLRUN() {
  windows_.OpenReplaceAllWindow();
  last_replaced = -1;
  for (;;) {
    const std::int32_t a = FINDNEXT();
    // Position takes a negative FINDNEXT code as well, so that code is what this function returns.
    params.Position = a;
    if (a < 0) break;
    WriteReplacement(a);
    Step();
    last_replaced = a;
    // The replace-all window is checked once per replacement, after the write.
    if (windows_.TakeReplaceAllCancel()) {
      dialogs_.EventSound(kSoundQuestion);
      if (dialogs_.ShowMessageWindow(texts_.Translate("Question"), "", "",
                                     texts_.Translate(kAbortReplacing)) == 1)
        break;
    }
  }
  windows_.CloseReplaceAllWindow();
  // After a cancel this is the position Step moved to past the last replacement; otherwise it is
  // the negative FINDNEXT code.
  return params.Position;
}

void SearchAndReplace::SEARCHFINISHED() {
  dialogs_.EventSound(kSoundInfo);
  dialogs_.ShowMessageWindow("", texts_.Translate(kSearchingFinished), "", "");
}

void SearchAndReplace::Hladaj(bool replace, std::int32_t count, std::int32_t cursor,
                              SearchEditor& editor) {
  // The range is elements 0..count - 1 and the search starts at the cursor; a cancelled dialog
  // ends the command here.
  if (!STARTSEARCH(replace ? 1 : 0, 0, count - 1, cursor)) return;
  std::int32_t d = kSearchExhausted;
  last_replaced = -1;
  for (;;) {
    if (params.Mode == 1 && params.ReplaceAll) {
      d = REPLACEALLRUN();
      break;
    }
    d = FINDNEXT();
    if (d < 0) break;
    // The match is in view, its cell under the cursor, before the prompt.
    editor.MoveCursorTo(d);
    editor.Redraw();
    if (!REPLACESTEP()) break;
    editor.Redraw();
  }
  // A non-negative d is where the cursor goes; when a replace-all ended on a code, the last
  // replaced element is shown instead.
  if (d >= 0)
    editor.MoveCursorTo(d);
  else if (params.ReplaceAll && last_replaced >= 0)
    editor.MoveCursorTo(last_replaced);
  editor.Redraw();
  // Only a search that used up its range gets the finished message; an abort does not.
  if (params.Finished) SEARCHFINISHED();
}

}  // namespace ks
