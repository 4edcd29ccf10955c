#pragma once

#include "hw/download.hpp"
#include "shell/command_router.hpp"

namespace ks {

namespace emu {
class VirtualLptBus;
}
class ProgressService;
class SimDisplay;

// The download and the target's reset line, as the commands, the buffer
// editor, watch mode and the companion start them.
class DownloadPart {
 public:
  DownloadPart(DownloadSequence& sequence, ProgressService& progress, SimDisplay& display,
               emu::VirtualLptBus* virtual_bus, CommandHandlers& simulator);

  // Downloads the active simulator's buffer; true when every unit got it
  // and nobody cancelled.
  bool Run(DownloadKind kind);
  void SetReset(bool on);
  // Why the last download failed ("" when it did not).
  const std::string& Failure() const { return sequence_.Failure(); }

 private:
  DownloadSequence& sequence_;
  ProgressService& progress_;
  SimDisplay& display_;
  emu::VirtualLptBus* virtual_bus_;
};

}  // namespace ks
