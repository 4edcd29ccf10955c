#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "texts/text_service.hpp"

namespace ks {

// Which file dialog is open ("FileDialogMode"): set before a dialog is shown,
// back to kDialogNone when it returns. 3 and 4 are kept free.
enum FileDialogMode : std::uint8_t {
  kDialogPlainOpen = 0,  // a plain open dialog: no fields in the bottom panel
  kDialogSave = 1,       // "Save buffer"
  kDialogLoad = 2,       // "Load file"
  kDialogNone = 5,
};

// What the dialogs' top panel reaches in the rest of the program: the
// directory history and the viewer of the "View/Edit file" button.
class FileDialogHost {
 public:
  virtual ~FileDialogHost() = default;
  // Newest first.
  virtual std::vector<std::string> DirectoryHistory() = 0;
  // A folder that does not exist is not added.
  virtual void AddToDirectoryHistory(const std::string& dir) = 0;
  // Opens an existing file in the viewer/editor; false with the reason in
  // `error` when it cannot be started.
  virtual bool ViewFile(const std::string& file, std::string& error) = 0;
};

// The dialogs without the program around them: no history, no viewer.
class NullFileDialogHost final : public FileDialogHost {
 public:
  std::vector<std::string> DirectoryHistory() override { return {}; }
  void AddToDirectoryHistory(const std::string&) override {}
  bool ViewFile(const std::string&, std::string& error) override {
    error = "no viewer";
    return false;
  }
};

// --- top panel -----------------------------------------------------------------

// A folder as the history combo shows it: with one trailing separator.
std::string WithTrailingSeparator(std::string_view dir);

// The history combo's items: the dialog's folder first (an empty item when
// it does not exist), then every history entry that differs from it, in
// history order. Item 0 is the selected one.
std::vector<std::string> BuildHistoryList(const std::string& current_folder,
                                          const std::vector<std::string>& history,
                                          const std::function<bool(const std::string&)>& exists);

// What picking item `index` of the combo does.
struct HistoryPick {
  std::string navigate_to;  // the folder to show and move to the front; empty: nothing
  std::string message;      // the reason when the folder is not there any more
};
HistoryPick PickHistoryEntry(const std::vector<std::string>& items, int index,
                             const std::function<bool(const std::string&)>& exists,
                             const TextService& texts);

// "View/Edit file": the warning shown for a file that is not there (empty
// when it exists and may be opened).
std::string PreviewWarning(const std::string& file, bool exists, const TextService& texts);

// --- type change ------------------------------------------------------------------

// The mask of entry `index` (1-based) of a filter text "name|mask|name|mask|";
// empty when there is no such entry.
std::string FilterMask(std::string_view filter, int index);

// A mask the dialogs can use: 1 to 12 characters, no control characters, no
// path separator, no "|".
bool UsableMask(std::string_view mask);

// `name` with its extension (the part of the last path component from its
// last "."; a leading "." does not start one) replaced by `extension`
// (".HEX", or empty to drop it). An empty name stays empty, and an extension
// that differs only in letter case is left as typed, so a listed "prog.hex"
// keeps naming that file under the mask "*.HEX".
std::string ReplaceExtension(std::string_view name, std::string_view extension);

// The file-name field after a type change to filter entry `index`: the
// mask's extension, or, for a mask that still holds "*" after its leading
// one (as "*.*" does) or is "*" alone, the extension of `last_selected` (the
// file last selected in the list; none: no extension). An unusable mask
// leaves the text alone.
std::string NameForType(std::string_view field_text, std::string_view filter, int index,
                        std::string_view last_selected);

// --- bottom panel ---------------------------------------------------------------

// What the bottom panel shows and allows in a mode.
struct ExtPanelState {
  std::string caption;        // "Selected file format" / "Advanced save options"
  bool fields = false;        // any field at all (not in the plain open dialog)
  bool format_list = false;   // the check box and the format list
  bool format_group = false;  // the format list can be used
  bool range = false;         // the range fields can be used
};
// `automatic`: the "Automatic file format recognition" box is checked;
// `format`: the list entry chosen (LoadListFormat gives its format).
ExtPanelState BottomPanel(FileDialogMode mode, bool automatic, int format,
                          const TextService& texts);

// The list entry to select when the list is shown again: the remembered one
// when it is still an entry of a list of `count`, else the first.
int RecallFormatChoice(int remembered, int count);

// --- closing -------------------------------------------------------------------------

enum class CloseFocus { None, FileName, Start, End };

struct CloseCheck {
  bool ok = true;
  std::string message, caption;
  CloseFocus focus = CloseFocus::None;
};

// The file name a dialog is confirmed with: refused when it holds control
// characters.
CloseCheck CheckFileName(std::string_view name, std::string_view caption, const TextService& texts);

// The range fields at confirmation: each must be a hexadecimal number of at
// most 6 digits (an empty field counts as 0); with `ordered` (the Save
// dialog) the start may not lie above the end.
CloseCheck CheckRange(std::string_view start_text, std::string_view end_text, bool ordered,
                      std::string_view caption, const TextService& texts);

// The value of a checked range field, clipped to `max`.
std::int32_t RangeValue(std::string_view text, std::int32_t max);

}  // namespace ks
