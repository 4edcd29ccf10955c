#pragma once

#include "buffer/block_ops.hpp"
#include "buffer/buffer_editor.hpp"
#include "buffer/buffer_print.hpp"
#include "buffer/checksum_dialog_model.hpp"
#include "buffer/search.hpp"

namespace ks {

// The buffer tools' windows (each built on first use).
class BufferWindows {
 public:
  virtual ~BufferWindows() = default;
  // Fill, copy, move or swap over `model`; true when confirmed.
  virtual bool RunBlockDialog(BlockDialogModel& model, DialogService& dialogs) = 0;
  virtual bool RunEraseDialog(EraseDialogModel& model) = 0;
  virtual void RunChecksumDialog(ChecksumDialogModel& model, BufferState& buffer,
                                 MessageSink& messages) = 0;
  // The windows of search and replace (for the editor's search command).
  virtual SearchWindows* SearchDialogs() = 0;
  // The buffer editor window over `host`, modal; false when it refused the
  // opening (element count outside 10..0x1000000).
  virtual bool RunBufferEditor(const BufferEditorOpening& opening, BufferEditorHost& host) = 0;
  // The print dialog of the buffer dump.
  virtual PrintDialogRunner& PrintDialog() = 0;
};

}  // namespace ks
