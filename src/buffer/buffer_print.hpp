#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "buffer/hex_grid_model.hpp"
#include "common/progress.hpp"
#include "common/sinks.hpp"
#include "texts/text_service.hpp"

namespace ks {

inline constexpr const char* kFileAccessError = "File access error. (Press any key...)";
inline constexpr const char* kCannotExecute = "File \"%s\" can not be executed...";

// The print dialog's values ("TTlacForm"): the range in elements of the
// editor's presentation and the external editor program.
class PrintDialogModel {
 public:
  std::int32_t start = 0, end = 0;
  std::string editor;  // at most 74 characters

  // Limits 0..CBSIZE - 1 (8-bit) or 0..CBSIZE / 2 - 1 (16-bit); the
  // proposed range clamped to them; the editor field from the option.
  void Open(std::int32_t proposed_start, std::int32_t proposed_end, TSirkaSlova width,
            std::int32_t cbsize, const std::string& editor_option);
  std::int32_t MaxAddress() const { return max_; }
  TSirkaSlova Width() const { return width_; }

 private:
  std::int32_t max_ = 0;
  TSirkaSlova width_ = TSirkaSlova::_8bitov;
};

// The dialog: runs modally over the model; "OK" calls `accept`, and the
// dialog closes only when it returns true. False on Cancel or Escape.
class PrintDialogRunner {
 public:
  virtual ~PrintDialogRunner() = default;
  virtual bool Run(PrintDialogModel& model, const std::function<bool()>& accept) = 0;
};

// The file and the editor program.
class PrintTarget {
 public:
  virtual ~PrintTarget() = default;
  // Writes the dump of start..end into the dump file; false when the file
  // could not be made or written (nothing is left behind then).
  virtual bool WriteDump(std::int32_t start, std::int32_t end, TSirkaSlova width) = 0;
  // Opens the dump file with the editor named by the option; false when it
  // cannot be started. `shown` is the program name used.
  virtual bool StartEditor(const std::string& editor_option, std::string& shown) = 0;
};

// PRINTBUFFER: the dialog with the proposed range; on "OK" a non-blank
// editor name is stored in `editor_option`; a reversed range keeps the
// dialog open with a sound, a failed dump too, with "File access error.
// (Press any key...)". Then the editor is started; when it cannot be, the error box and the
// dialog again. True when the editor was started.
bool PRINTBUFFER(std::int32_t start, std::int32_t end, TSirkaSlova width, std::int32_t cbsize,
                 std::string& editor_option, PrintDialogModel& model, PrintDialogRunner& dialog,
                 PrintTarget& target, DialogService& dialogs, MessageSink& messages,
                 const TextService& texts);

}  // namespace ks
