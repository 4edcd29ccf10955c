#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ks {

// Pointers and flags that long operations update while the progress window
// shows them. Owned by the progress service; operations write the fields.
struct ProgressPointers {
  std::int32_t device = 0, device_start = 0, device_end = 0;  // device operation
  std::int32_t buffer = 0, buffer_start = 0, buffer_end = 0;  // BUFFPTR and its range
  std::int64_t file = 0, file_size = 0;                       // bytes read or written
  bool file_operation = false;                                // a file load or save is running
  bool reload = false;                                        // ... and it reloads a recent file
  bool device_ok = false;                                     // DownloadOk: the download completed
  bool cancel = false;  // Cancel: set when the user cancels (downloads poll it)
};

// The progress window and the polling services of long operations. The shell
// implements it over its progress window; tests use a scripted fake.
class ProgressService {
 public:
  virtual ~ProgressService() = default;
  virtual ProgressPointers& Pointers() = 0;
  virtual void OpenProgress() = 0;
  virtual void CloseProgress() = 0;
  // Closes it without bringing the main window forward: the operation was
  // started from another window (the editor) or by no window at all.
  virtual void CloseProgressInPlace() { CloseProgress(); }
  virtual void UpdateProgress() = 0;  // refresh the pointers now
  virtual void ProgressMessage(std::string_view text) = 0;
  virtual void SetPointerLabel(int n, std::string_view name) = 0;  // n = 1..3
  virtual void PumpMessages() = 0;  // pending messages every sixth call
  virtual bool PollCancel() = 0;    // pumps, then the operation-break flag
  virtual bool TakeCancel() = 0;    // the operation-break flag, cleared
  virtual void EnableMessagePump(bool on) = 0;
};

// Cancelling of long operations while the program closes.
class OperationCancel {
 public:
  virtual ~OperationCancel() = default;
  // On: the running download, load, save or scan is cancelled the way the
  // progress window's Cancel does, and so is every one that starts until it
  // is switched off again (the program is closing). Off: the close was
  // refused, operations run again.
  virtual void HoldCancel(bool on) = 0;
};

// Event sounds of notices.
enum EventSoundKind : int {
  kSoundDone = 0,
  kSoundError = 1,
  kSoundWarning = 2,
  kSoundInfo = 3,
  kSoundQuestion = 4
};

// Questions and notices beyond the plain error box.
class DialogService {
 public:
  virtual ~DialogService() = default;
  // 1 Yes, 0 No, -1 OK or Cancel. A non-empty question shows Yes/No.
  virtual int ShowMessageWindow(std::string_view caption, std::string_view message,
                                std::string_view picture, std::string_view question) = 0;
  virtual std::string AskContinue(std::string_view text) = 0;  // "Y" or "N"
  virtual std::string Inform(std::string_view text) = 0;       // always "Y"
  virtual void EventSound(int kind) = 0;
};

}  // namespace ks
