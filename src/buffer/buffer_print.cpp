/*
 * Runs the print dialog. PrintDialogModel holds the clamped range and editor name, and PRINTBUFFER
 * loops the dialog until the dump is written and the editor starts, or the user cancels.
 */
#include "buffer/buffer_print.hpp"

#include <algorithm>

namespace ks {

void PrintDialogModel::Open(std::int32_t proposed_start, std::int32_t proposed_end,
                            TSirkaSlova width, std::int32_t cbsize,
                            const std::string& editor_option) {
  width_ = width;
  // The limit is the last element of the presentation: CBSIZE 2048 in 16-bit gives 1023, and an
  // empty buffer gives 0 rather than -1.
  max_ = std::max<std::int32_t>((width == TSirkaSlova::_8bitov ? cbsize : cbsize / 2) - 1, 0);
  start = std::clamp<std::int32_t>(proposed_start, 0, max_);
  end = std::clamp<std::int32_t>(proposed_end, 0, max_);
  editor = editor_option.substr(0, 74);
}

bool PRINTBUFFER(std::int32_t start, std::int32_t end, TSirkaSlova width, std::int32_t cbsize,
                 std::string& editor_option, PrintDialogModel& model, PrintDialogRunner& dialog,
                 PrintTarget& target, DialogService& dialogs, MessageSink& messages,
                 const TextService& texts) {
  model.Open(start, end, width, cbsize, editor_option);
  const auto accept = [&] {
    // The editor name is stored before the range check, so it is kept even when the dialog stays
    // open.
    if (model.editor.find_first_not_of(' ') != std::string::npos) editor_option = model.editor;
    if (model.end < model.start) {
      dialogs.EventSound(kSoundWarning);
      return false;
    }
    if (!target.WriteDump(model.start, model.end, width)) {
      dialogs.EventSound(kSoundWarning);
      dialogs.Inform(texts.Translate(kFileAccessError));
      return false;
    }
    return true;
  };
  for (;;) {
    if (!dialog.Run(model, accept)) return false;
    std::string shown;
    if (target.StartEditor(editor_option, shown)) return true;
    std::string text = texts.Translate(kCannotExecute);
    // Only the first %s is replaced. The loop then shows the dialog again over the same model
    // values.
    if (const auto at = text.find("%s"); at != std::string::npos) text.replace(at, 2, shown);
    messages.ErrorBox(texts.Translate("Error"), text);
  }
}

}  // namespace ks
