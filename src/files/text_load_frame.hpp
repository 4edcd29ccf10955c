#pragma once

#include <memory>

#include "files/text_reader.hpp"
#include "files/transfer.hpp"

namespace ks {

// Start of the text loaders with 16-bit addresses: opens the file (message
// when it cannot be, with the long-text box when `fatal`), erases the buffer
// when asked and opens the progress window. nullptr on failure.
inline std::unique_ptr<TextReader> OpenTextLoad(Transfer& t, bool fatal,
                                                std::size_t max_len = 1000) {
  int error = 0;
  auto file = t.sv.fs.OpenRead(t.state.file_name, error);
  if (!file) {
    t.FileAccessError(fatal);
    return nullptr;
  }
  EraseBufferForLoad(t);
  t.sv.progress.SetPointerLabel(1, t.T("Line pointer"));
  t.state.line_count = 0;
  t.state.byte_count = 0;
  t.OpenProgress("Loading data from disk to buffer");
  return std::make_unique<TextReader>(std::move(file), max_len);
}

// End of those loaders: the error-line warning or the done status.
inline TransferResult FinishTextLoad(Transfer& t, bool error_line, bool reached_end) {
  TransferResult result = kTransferDone;
  if (error_line) {
    t.WaitingWarning("Error line in current file");
    result = kTransferFailed;
  } else if (reached_end) {
    t.Status("Loading data from disk to buffer - done");
  }
  t.CloseProgress();
  return result;
}

}  // namespace ks
