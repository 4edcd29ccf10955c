#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "hw/incremental_download.hpp"
#include "hw/protocol.hpp"

namespace ks {

class LptArbiter;

// What a download sends and where it leaves the windows.
enum class DownloadKind {
  Normal,  // the incremental setting decides which blocks go
  Full,    // every block, whatever the units hold
  Editor,  // started from the editor or by watch mode: the main window stays behind
};

// Reset switching of the active logical simulator and its download sequence.
class DownloadSequence {
 public:
  DownloadSequence(ProtocolContext ctx, DownloadProtocol& protocol, LptArbiter* arbiter);

  bool DownloadOk = false;

  // Incremental download follows the setting `on` points to (off while
  // null). The log line after a download with it on counts the blocks sent.
  void UseIncrementalSetting(const bool* on) { incremental_ = on; }
  // How long "DOWNLOAD O.K." stays on the progress display before it
  // closes.
  void SetResultPause(std::uint32_t ms) { result_pause_ms_ = ms; }
  // What each physical unit is known to hold; a scan forgets it all.
  UnitMemos& Memos() { return memos_; }

  void SetReset(bool on);
  // Reset command to the second-generation unit with index 0..3; false when
  // it could not be delivered (the log says so).
  bool ResetCommandB(bool on, int index);
  void ResetLinesA(bool on, int channel, std::uint16_t lpt);
  // Runs the download of the active logical simulator; true when every unit
  // was loaded (also when the user cancelled).
  bool Download(DownloadKind kind = DownloadKind::Normal);
  // Why the last download did not load every unit (refused, cancelled,
  // failed), in English; "" when it did.
  const std::string& Failure() const { return failure_; }

 private:
  using UnitPasses = std::array<UnitPass, 5>;  // by physical unit 1..4
  // Opens, loads and closes each unit of `l` in turn; false when one of
  // them failed (true also when the user cancelled).
  bool TransferUnits(const logsimtype& l, bool full, UnitPasses& passes);
  // What the units of `l` hold after this download, why it failed, and the
  // log line that ends it.
  void EndDownload(const logsimtype& l, UnitPasses& passes, bool ok, bool user_cancel,
                   bool line_trouble);
  void Show(const char* english);
  void ApplyReset(bool enabled, bool on, std::int32_t delay);
  bool Incremental() const { return incremental_ != nullptr && *incremental_; }

  ProtocolContext ctx_;
  DownloadProtocol& p_;
  LptArbiter* arbiter_;
  const bool* incremental_ = nullptr;
  std::uint32_t result_pause_ms_ = 800;
  UnitMemos memos_;
  bool reset_failed_ = false;  // a reset command failed during this download
  std::string failure_;
};

}  // namespace ks
