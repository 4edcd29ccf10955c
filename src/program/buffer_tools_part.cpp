/*
 * Connects the buffer tool commands and the buffer editor to the program's state. The constructor
 * registers one shell handler for each block command and one for the editor command. BufferCommand
 * builds a BlockOperations over the buffer on each call, runs the matching dialog model (or
 * confirms it unattended), then refreshes the address information. EditBuffer hands an EditorHost
 * to the editor window, which calls back here for tool actions, search, download and reset.
 * Printing goes through a short-lived PrintFiles that writes the dump to the per-user runtime
 * folder and remembers its path for the external editor.
 */
#include "program/buffer_tools_part.hpp"

#include <ctime>

#include "buffer/block_ops.hpp"
#include "buffer/buffer_dump.hpp"
#include "buffer/buffer_editor.hpp"
#include "common/help_contexts.hpp"
#include "files/data_files.hpp"
#include "platform/buffer_print_file.hpp"
#include "platform/runtime_dir.hpp"
#include "program/download_part.hpp"
#include "program/menus_part.hpp"
#include "program/sim_display.hpp"
#include "shell/command_ids.hpp"
#include "shell/progress_state.hpp"
#include "sim/address_window.hpp"

namespace ks {

// The dump file in the per-user runtime folder and the external editor.
class BufferToolsPart::PrintFiles final : public PrintTarget {
 public:
  PrintFiles(const ProgramState& state, BufferState& buffer, LogSink& log)
      : state_(state), buffer_(buffer), log_(log) {}
  // The dump is written only when the runtime folder is known and the file could be created. A
  // failed write or close removes the partial file and leaves path_ unchanged, so the editor is
  // never pointed at half a dump.
  bool WriteDump(std::int32_t start, std::int32_t end, TSirkaSlova width) override {
    const std::string folder = PerUserRuntimeDir();
    DumpFile file;
    if (folder.empty() || !file.Create(folder)) return false;
    DumpHeading heading;
    heading.product_line = state_.identity.title;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // strftime returns 0 when the text is empty or does not fit the 64 bytes; in that case the
    // heading keeps its default date or time.
    char text[64];
    if (std::strftime(text, sizeof text, "%x", &local) > 0) heading.date = text;
    if (std::strftime(text, sizeof text, "%X", &local) > 0) heading.time = text;
    if (!WriteBufferDump(buffer_, file, heading, start, end, width) || !file.Close()) {
      RemoveDumpFile(folder);
      return false;
    }
    path_ = file.Path();
    return true;
  }
  bool StartEditor(const std::string& option, std::string& shown) override {
    // The choice comes from the configured option and the VISUAL and EDITOR variables, either of
    // which may be null when unset; shown reports the choice back to the caller even when starting
    // it fails.
    shown = ChooseEditor(option, std::getenv("VISUAL"), std::getenv("EDITOR"));
    std::string error;
    // Qualified with ks:: because the unqualified name would find this member; path_ is empty
    // unless WriteDump succeeded on this same object.
    if (ks::StartEditor(shown, path_, error)) return true;
    // Nothing chosen and nothing found: say what would help.
    if (shown == "xdg-open" && !OnPath(shown)) error = kNoEditorFound;
    log_.LogLine("Editor " + shown + ": " + error);
    return false;
  }

 private:
  const ProgramState& state_;
  BufferState& buffer_;
  LogSink& log_;
  std::string path_;
};

// The program's side of the open buffer editor.
class BufferToolsPart::EditorHost final : public BufferEditorHost, public SearchEditor {
 public:
  explicit EditorHost(BufferToolsPart& tools) : t_(tools) {}

  BufferState& Buffer() override { return t_.state_.buffer; }
  // Tool actions reuse BufferCommand, so the editor and the menus share one path, including the
  // address refresh that follows; Find and Replace share Search, told apart by a flag.
  void RunAction(EditorAction action, HexGridModel& grid,
                 const std::function<void()>& show) override {
    switch (action) {
      case EditorAction::Help: t_.l_.menus.ShowHelpAt(kHelpEditor, false); break;
      case EditorAction::Fill: t_.BufferCommand(kCmdFillBlock); break;
      case EditorAction::Copy: t_.BufferCommand(kCmdCopyBlock); break;
      case EditorAction::Move: t_.BufferCommand(kCmdMoveBlock); break;
      case EditorAction::Swap: t_.BufferCommand(kCmdSwapBlock); break;
      case EditorAction::Erase: t_.BufferCommand(kCmdEraseBuffer); break;
      case EditorAction::RandomFill: t_.BufferCommand(kCmdRandomFill); break;
      case EditorAction::Checksum: t_.BufferCommand(kCmdChecksum); break;
      case EditorAction::Find:
      case EditorAction::Replace: Search(action == EditorAction::Replace, grid, show); break;
      case EditorAction::Print: {
        const ProgramServices& s = t_.s_;
        // The target exists only for this print, so the dump path it records serves only an editor
        // started from this PRINTBUFFER call.
        PrintFiles target(t_.state_, Buffer(), s.log);
        PRINTBUFFER(grid.PrintStart(), grid.PrintEnd(), grid.Width(), Buffer().CBSIZE,
                    t_.state_.options.ExternalEditor, t_.print_model_, t_.l_.windows.PrintDialog(),
                    target, s.dialogs, s.messages, s.texts);
        break;
      }
      default: break;
    }
  }
  bool ResetOn() override {
    const SimulatorState& sims = t_.state_.sims;
    return sims.Active() && sims.LSim[sims.ActiveLSim].ResetOn;
  }
  // Goes through the download part so the target's line and the display change together; with no
  // active simulator nothing happens.
  void ToggleReset() override {
    if (!t_.state_.sims.Active()) return;
    t_.l_.download.SetReset(!ResetOn());
  }
  void Download() override { t_.l_.download.Run(DownloadKind::Editor); }
  void EnablePump(bool on) override { t_.s_.progress.EnableMessagePump(on); }
  // The dump file is removed whenever the editor closes, and the main window's address information
  // is refreshed to show the buffer as the editor left it.
  void Closed() override {
    RemoveDumpFile(PerUserRuntimeDir());
    t_.l_.display.RefreshAddressInfo();
  }

  // SearchEditor
  // The cursor goes to the match and the window scrolls to it before the
  // search asks about it.
  void MoveCursorTo(std::int32_t element) override {
    // grid_ is set only while Search runs, so outside a search this only redraws, and Redraw then
    // does nothing either.
    if (grid_ != nullptr) grid_->GoToAddress(element);
    Redraw();
  }
  void Redraw() override {
    if (show_ != nullptr && *show_) (*show_)();
  }

 private:
  // grid_ and show_ point at the caller's objects only for the length of Hladaj, whose callbacks
  // MoveCursorTo and Redraw use them. They are cleared afterwards so they never point at objects
  // from a finished call.
  void Search(bool replace, HexGridModel& grid, const std::function<void()>& show) {
    SearchWindows* windows = t_.l_.windows.SearchDialogs();
    if (windows == nullptr) return;
    // Made on the first search and kept in the part, bound to the buffer and search windows of
    // that first search, so it lasts across later searches and editor sessions.
    if (!t_.search_)
      t_.search_ =
          std::make_unique<SearchAndReplace>(Buffer(), *windows, t_.s_.dialogs, t_.s_.texts);
    grid_ = &grid;
    show_ = &show;
    t_.search_->Hladaj(replace, grid.Elements(), grid.AktualnaAdresa(), *this);
    grid_ = nullptr;
    show_ = nullptr;
  }

  BufferToolsPart& t_;
  HexGridModel* grid_ = nullptr;
  const std::function<void()>* show_ = nullptr;
};

BufferToolsPart::BufferToolsPart(const ProgramServices& services, ProgramState& state, Links links,
                                 CommandHandlers& shell)
    : s_(services), state_(state), l_(links) {
  // One handler per block command, each routed to BufferCommand with its id captured by value.
  for (int id : {kCmdFillBlock, kCmdCopyBlock, kCmdMoveBlock, kCmdSwapBlock, kCmdEraseBuffer,
                 kCmdRandomFill, kCmdChecksum})
    shell.On(id, [this, id] { BufferCommand(id); });
  shell.On(kCmdEditBuffer, [this] { EditBuffer(); });
}

BufferToolsPart::~BufferToolsPart() = default;

void BufferToolsPart::BufferCommand(int id) {
  BufferState& b = state_.buffer;
  BlockOperations ops(b, s_.dialogs, s_.messages, s_.texts);
  BufferWindows& w = l_.windows;
  switch (id) {
    case kCmdEraseBuffer: {
      EraseDialogModel model;
      model.Open(b);
      // Unattended, the erase dialog is skipped and the model runs with the values Open loaded
      // from the buffer.
      if (s_.unattended || w.RunEraseDialog(model)) model.Run(ops);
      break;
    }
    case kCmdRandomFill: ops.RandomFill(); break;
    case kCmdChecksum: {
      // A 16- or 32-bit simulator gets the checksums of each byte lane too.
      const SimulatorState& sims = state_.sims;
      // lanes is the active simulator's bytes per word, or 1 when no simulator is active.
      checksum_.lanes = sims.Active() ? BytesPerWord(sims.LSim[sims.ActiveLSim].Width) : 1;
      if (!s_.unattended) w.RunChecksumDialog(checksum_, b, s_.messages);
      break;
    }
    default: {
      // Every id other than erase, random fill and checksum lands here; any id that is not fill,
      // copy or move is treated as swap.
      const BlockDialogKind kind = id == kCmdFillBlock   ? BlockDialogKind::Fill
                                   : id == kCmdCopyBlock ? BlockDialogKind::Copy
                                   : id == kCmdMoveBlock ? BlockDialogKind::Move
                                                         : BlockDialogKind::Swap;
      BlockDialogModel model(kind);
      model.Open(b);
      // The block operation runs only when Accept takes the dialog as opened (unattended) or the
      // user confirms it.
      if (s_.unattended ? model.Accept(s_.dialogs) : w.RunBlockDialog(model, s_.dialogs))
        model.Run(ops, b);
      break;
    }
  }
  // Runs after every command, whether it was carried out or cancelled.
  l_.display.RefreshAddressInfo();
}

void BufferToolsPart::EditBuffer() {
  BufferState& b = state_.buffer;
  const SimulatorState& sims = state_.sims;
  const bool active = sims.Active();
  // With no active simulator, l stays default-constructed and dev_size stays 0, and these defaults
  // reach the editor opening as its ranges.
  std::int32_t dev_size = 0;
  logsimtype l;
  if (active) {
    l = sims.LSim[sims.ActiveLSim];
    // The device size is read from the advanced options model loaded with the simulator's record.
    AdvancedOptionsModel window;
    window.Load(l, false);
    dev_size = window.DevSize();
  }
  const BufferEditorOpening opening =
      EditorOpeningFor(b, s_.texts, l_.files.current.buffer_file_name, active, l.BufStart, dev_size,
                       l.DevStart, l.DevEnd, l_.files.current.symbols);
  EditorHost host(*this);
  // A failure to open the editor is signalled only by the error sound.
  if (!l_.windows.RunBufferEditor(opening, host)) s_.dialogs.EventSound(kSoundError);
}

}  // namespace ks
