#pragma once

#include <memory>

#include "buffer/buffer_windows.hpp"
#include "program/program_parts.hpp"
#include "shell/command_router.hpp"
#include "shell/program_state.hpp"

namespace ks {

class DataFiles;
class DownloadPart;
class MenusPart;
class SimDisplay;

// The buffer tools (fill, copy, move, swap, erase, random fill, checksums)
// and the buffer editor with its search, print and download.
class BufferToolsPart {
 public:
  struct Links {
    DataFiles& files;  // the current file's name heads the editor
    MenusPart& menus;  // the editor's help
    DownloadPart& download;
    SimDisplay& display;
    BufferWindows& windows;
  };
  BufferToolsPart(const ProgramServices& services, ProgramState& state, Links links,
                  CommandHandlers& shell);
  ~BufferToolsPart();

  // A buffer tool's command; the main window's buffer information follows.
  // Nobody answers a dialog in an unattended run: each is confirmed as it
  // opened, and the checksum dialog, which changes nothing unless asked
  // to, is not shown.
  void BufferCommand(int id);
  // "View/Edit Buffer": the editor over the current buffer in its
  // organisation, with the active logical simulator's ranges.
  void EditBuffer();

 private:
  class EditorHost;
  class PrintFiles;

  const ProgramServices& s_;
  ProgramState& state_;
  Links l_;
  std::unique_ptr<SearchAndReplace> search_;
  PrintDialogModel print_model_;
  ChecksumDialogModel checksum_;  // keeps its inputs while the program runs
};

}  // namespace ks
