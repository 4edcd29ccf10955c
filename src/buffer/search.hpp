#pragma once

#include <cstdint>
#include <string_view>

#include "buffer/buffer_state.hpp"
#include "buffer/word_pole.hpp"
#include "common/progress.hpp"
#include "texts/text_service.hpp"

namespace ks {

inline constexpr const char* kAbortSearching = "              Abort searching?";
inline constexpr const char* kAbortReplacing = "Do you wish to abort replacing?";
inline constexpr const char* kSearchingFinished = "Searching finished...";

// FINDNEXT results besides a match address.
inline constexpr std::int32_t kSearchExhausted = -1;
inline constexpr std::int32_t kSearchAborted = -2;
inline constexpr std::int32_t kSearchNoWindow = -3;

// Positions examined between two looks at the windows.
inline constexpr std::int32_t kSearchPumpEvery = 8192;

struct TSearchParams {
  std::uint8_t Mode = 0;  // 0 find, 1 replace
  TWordPoleData SearchPattern;
  TWordPoleData ReplacePattern;
  bool Prompt = true;
  bool Backward = false;
  bool EntireScope = false;
  bool ReplaceAll = false;
  bool Finished = false;
  std::int32_t RangeStart = 0, RangeEnd = 0;
  std::int32_t Position = 0;
};

// What the search parameter dialog decides, without a window.
class SearchParamModel {
 public:
  // At every opening: both patterns emptied, element type from the view,
  // "Prompt on replace" checked; direction and origin as last time.
  void Open(const TSearchParams& params, std::uint8_t view);
  TTypPola PatternType() const { return type_; }
  bool AsciiLabelsEnabled() const { return type_ == TTypPola::TypBajt; }
  bool ReplaceMode() const { return mode_ == 1; }

  TWordPoleData search, replace;
  bool prompt = true, backward = false, entire_scope = false;

  // "OK": false when the dialog must be shown again (replace mode with
  // patterns of different lengths).
  bool Accept() const;
  // After an accepted "OK" with a non-empty search pattern: the choices
  // into the parameters. False (nothing taken) for an empty pattern.
  bool Apply(TSearchParams& params) const;

 private:
  std::uint8_t mode_ = 0;
  TTypPola type_ = TTypPola::TypBajt;
};

// Answers of the prompt window at a match.
enum class PromptAnswer { Yes, No, ReplaceAll, Abort, Escape };

// The windows the search shows, as the search loop reaches them.
class SearchWindows {
 public:
  virtual ~SearchWindows() = default;
  // The parameter dialog over `model`; true on "OK" (Accept() held).
  virtual bool RunParamDialog(SearchParamModel& model) = 0;
  // The search window ("Searching in progress..."); false when it cannot be
  // made.
  virtual bool OpenSearchWindow() = 0;
  virtual void CloseSearchWindow() = 0;
  virtual void SearchCounter(std::string_view text) = 0;
  // Processes pending window messages.
  virtual void Pump() = 0;
  // Cancel or Escape was pressed in the search window since the last call.
  virtual bool TakeSearchCancel() = 0;
  virtual PromptAnswer ReplacePrompt(bool replace_mode) = 0;
  virtual void OpenReplaceAllWindow() = 0;
  virtual void CloseReplaceAllWindow() = 0;
  // Cancel or Escape was pressed in the replace-all window since the last call.
  virtual bool TakeReplaceAllCancel() = 0;
};

// Where the editor's cursor goes during a search.
class SearchEditor {
 public:
  virtual ~SearchEditor() = default;
  virtual void MoveCursorTo(std::int32_t element) = 0;  // and scroll its row into view
  virtual void Redraw() = 0;
};

// Search and replace over the current buffer in elements of its view.
class SearchAndReplace {
 public:
  SearchAndReplace(BufferState& buffer, SearchWindows& windows, DialogService& dialogs,
                   const TextService& texts)
      : buffer_(buffer), windows_(windows), dialogs_(dialogs), texts_(texts) {}

  TSearchParams params;
  // The last position REPLACEALLRUN replaced (-1: none).
  std::int32_t last_replaced = -1;

  bool STARTSEARCH(std::uint8_t mode, std::int32_t range_start, std::int32_t range_end,
                   std::int32_t position);
  std::int32_t FINDNEXT();
  bool REPLACESTEP();
  std::int32_t REPLACEALLRUN();
  void SEARCHFINISHED();

  // The editor's search command over its elements 0..count - 1.
  void Hladaj(bool replace, std::int32_t count, std::int32_t cursor, SearchEditor& editor);

  // A pattern matches at `position` (only where it fits in the range).
  bool MatchesAt(std::int32_t position);

 private:
  // One step of Position in the search direction, with the end test.
  void Step();
  void WriteReplacement(std::int32_t at);
  // Runs the loop until a match, the end, or a pump point where the window
  // was cancelled. Returns true on a match or the end; false on a cancel.
  bool SearchLoop();
  // Elements [first, last] of the view, read through the byte slot's block
  // function, into words_.
  void ReadElements(std::int32_t first, std::int32_t last);

  BufferState& buffer_;
  SearchWindows& windows_;
  DialogService& dialogs_;
  const TextService& texts_;
  std::vector<std::uint16_t> words_;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace ks
