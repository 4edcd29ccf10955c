#pragma once

#include <cstdint>

#include "hw/protocol.hpp"

namespace ks {

class LptArbiter;

// Reset switching of the active logical simulator and its download sequence.
class DownloadSequence {
 public:
  DownloadSequence(ProtocolContext ctx, DownloadProtocol& protocol, LptArbiter* arbiter);

  bool DownloadOk = false;
  bool EditorDownload = false;

  void SetReset(bool on);
  // Reset command to the second-generation unit with index 0..3; false when
  // it could not be delivered (the log says so).
  bool ResetCommandB(bool on, int index);
  void ResetLinesA(bool on, int channel, std::uint16_t lpt);
  // Runs the download of the active logical simulator; true when every unit
  // was loaded (also when the user cancelled).
  bool Download();

 private:
  void Show(const char* english);
  void ApplyReset(bool enabled, bool on, std::int32_t delay);

  ProtocolContext ctx_;
  DownloadProtocol& p_;
  LptArbiter* arbiter_;
};

}  // namespace ks
