/*
 * Runs the Load file and Save buffer commands. Each fills a FileDialogSetup from the DialogMemory
 * kept in DataFiles and from the buffer's current range, then runs the dialog through the
 * FileDialogRunner. The confirmed choices are stored back into DialogMemory before any transfer,
 * so the next dialog opens where this one ended even if the transfer fails. Loading takes its
 * format from recognition or from the user's list choice, while saving derives it from the filter
 * index. Both finish by logging the transfer and recording it in files.current.
 */
#include "files/load_save_commands.hpp"

#include "common/strings.hpp"
#include "files/format_table.hpp"

namespace ks {
namespace {

// Hourglass from the closing of the dialog to the end of the bookkeeping.
class BusyScope {
 public:
  // Turns the busy cursor on; the destructor turns it off again on every return path of the
  // command that holds it.
  explicit BusyScope(MessageSink& m) : m_(m) { m_.BusyCursor(true); }
  ~BusyScope() { m_.BusyCursor(false); }

 private:
  MessageSink& m_;
};

}  // namespace

// Each entry is a display name and mask followed by the mask again. With All files in front, the
// load list is one entry longer at its start, which is why the two commands shift filter_index by
// one between loading and saving.
std::string BuildFilter(const TextService& texts, const FileMasks& masks, bool with_all_files) {
  std::string f;
  if (with_all_files) f = texts.Translate("All files") + " (*.*)|*.*|";
  for (int code = 0; code < kWorkingFormats; ++code) {
    const std::string& mask = masks.Save[static_cast<std::size_t>(code)];
    f += FormatText("%s (%s)|%s|", FormatDisplayName(texts, code), mask, mask);
  }
  if (!with_all_files) return f;
  // Formats that are only loaded follow, so that the saved filter index of
  // every other entry keeps its meaning.
  for (const FileFormat code : LoadListFormats()) {
    // Codes below kWorkingFormats were already listed with their save masks; only the load-only
    // formats are added here, with their load masks.
    if (code < kWorkingFormats) continue;
    const std::string mask(FindFileFormat(code)->load_mask);
    f += FormatText("%s (%s)|%s|", FormatDisplayName(texts, code), mask, mask);
  }
  return f;
}

bool LoadCommand(DataFiles& files, FileDialogRunner& runner) {
  FileServices& sv = files.services();
  BufferState& b = sv.buffer;
  DialogMemory& mem = files.dialog;
  FileLoadOptions& opt = files.options();
  const TextService& texts = sv.texts;
  if (mem.last_directory.empty()) mem.last_directory = files.host().StartupDirectory();

  FileDialogSetup setup;
  setup.title = texts.Translate("Load file");
  setup.filter = BuildFilter(texts, files.masks(), true);
  // The load filter has All files at index 1, so save index k names the same format as load index
  // k+1: a save at index 2 (format code 1) reopens the load dialog at 3.
  setup.filter_index = mem.filter_index + (mem.last_was_save ? 1 : 0);
  setup.initial_dir = mem.last_directory;
  setup.file_name = FileNamePart(mem.last_file_name);
  setup.panel_caption = texts.Translate("Selected file format");
  setup.auto_format = !opt.ManualFormatSelect;
  for (const FileFormat code : LoadListFormats())
    setup.formats.push_back(FormatDisplayName(texts, code));
  setup.format_choice = mem.last_format_choice;
  setup.range_start = b.BSTART;
  setup.range_end = b.BEND;
  setup.range_max = b.BSIZE - 1;

  FileDialogAnswer answer;
  if (!runner.RunLoadDialog(setup, answer)) return false;
  BusyScope busy(sv.messages);
  opt.ManualFormatSelect = !answer.auto_format;
  mem.last_file_name = answer.file_name;
  mem.last_directory = FolderPart(answer.file_name);
  mem.filter_index = answer.filter_index;
  mem.last_was_save = false;
  mem.last_format_choice = answer.format_choice;
  const std::string& name = answer.file_name;
  std::int64_t size = sv.fs.FileSize(name);
  // A negative size counts as 0; the size only sets the end of the recorded range below.
  if (size < 0) size = 0;

  FileFormat format = LoadListFormat(answer.format_choice);
  // With automatic recognition the whole buffer, 0 to BSIZE-1, is handed to the loader; the
  // dialog's range is used only with manual format selection.
  std::int32_t start = 0, end = b.BSIZE - 1;
  if (opt.ManualFormatSelect) {
    start = answer.range_start;
    end = answer.range_end;
  } else {
    const Recognition recognized = files.Recognize(name);
    // A refused text file is logged and still returns true; only an unopened or cancelled
    // recognition returns false.
    if (recognized.outcome == Recognition::kRefused) {
      files.LogRefusal(name, recognized);
      return true;
    }
    if (!recognized.Recognized()) {
      // Not opened, or broken off by the user: nothing loaded.
      if (recognized.outcome == Recognition::kCancelled) files.LogRecognitionCancelled();
      return false;
    }
    format = recognized.format;
  }
  // A load that fails leaves the record of the current file as it was, as it
  // leaves the buffer.
  const CurrentFileInfo before = files.current;
  files.ClearCurrentFile();
  files.LogFileAndFormat(false, name, format);
  const TransferResult r = files.LoadFileIntoBuffer(name, format, start, end);
  files.LogResult(false, r);
  files.LogChecksum();
  if (r == kTransferFailed) {
    files.current = before;
    return true;
  }
  // The recorded end follows the file size, not the bytes the loader placed. In the 16-bit view
  // two bytes make one unit, rounded up, so a 5-byte file loaded at 0 ends at 2; in the byte view
  // it ends at 4.
  if (b.CURRVIEW == kViewX16)
    end = static_cast<std::int32_t>(start + (size + 1) / 2 - 1);
  else
    end = static_cast<std::int32_t>(start + size - 1);
  // An empty file records a one-unit range at start.
  if (size < 1) end = start;
  files.current.size = size;
  files.RecordTransfer(name, format, start, end, r);
  return true;
}

bool SaveCommand(DataFiles& files, FileDialogRunner& runner) {
  FileServices& sv = files.services();
  BufferState& b = sv.buffer;
  DialogMemory& mem = files.dialog;
  const TextService& texts = sv.texts;
  if (mem.last_directory.empty()) mem.last_directory = files.host().StartupDirectory();

  FileDialogSetup setup;
  setup.title = texts.Translate("Save buffer");
  setup.filter = BuildFilter(texts, files.masks(), false);
  // Mirror of the load mapping: load index 3 becomes save index 2, while load index 1 (All files)
  // has no save entry and stays 1, the first format.
  setup.filter_index =
      (!mem.last_was_save && mem.filter_index > 1) ? mem.filter_index - 1 : mem.filter_index;
  setup.initial_dir = mem.last_directory;
  setup.file_name = FileNamePart(mem.last_file_name);
  setup.panel_caption = texts.Translate("Advanced save options");
  setup.range_start = b.BSTART;
  setup.range_end = b.BEND;
  setup.range_max = b.BSIZE - 1;

  FileDialogAnswer answer;
  if (!runner.RunSaveDialog(setup, answer)) return false;
  BusyScope busy(sv.messages);
  mem.last_file_name = answer.file_name;
  mem.last_directory = FolderPart(answer.file_name);
  mem.filter_index = answer.filter_index;
  mem.last_was_save = true;
  const std::int32_t start = answer.range_start, end = answer.range_end;
  const int code = answer.filter_index - 1;
  // Filter index 1 is format code 0, and any index outside the working formats also falls back to
  // code 0.
  const FileFormat format = static_cast<FileFormat>(code >= 0 && code < kWorkingFormats ? code : 0);
  files.ClearCurrentFile();
  files.LogChecksum();
  files.LogFileAndFormat(true, answer.file_name, format);
  // The dialog has confirmed replacing an existing file; the file is only
  // replaced once the new one is complete.
  const TransferResult r = files.SaveBufferToFile(answer.file_name, format, start, end, false);
  files.LogResult(true, r);
  // The size counts units whichever of start and end is larger, doubled in the 16-bit view: 0x100
  // to 0x1FF gives 256, or 512 there.
  std::int64_t size = std::int64_t{end > start ? end - start : start - end} + 1;
  if (b.CURRVIEW == kViewX16) size *= 2;
  files.current.size = size;
  // A failed save is still recorded with its result r, and the command returns true because the
  // dialog was confirmed.
  files.RecordTransfer(answer.file_name, format, start, end, r);
  return true;
}

}  // namespace ks
