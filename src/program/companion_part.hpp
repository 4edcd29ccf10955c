/*
 * Declares the part that serves the companion channel. It holds references to the program parts it
 * acts on and owns the CompanionChannel, which calls back into it through the CompanionHost
 * interface.
 */
#pragma once

#include <string>

#include "program/program_parts.hpp"
#include "shell/companion_channel.hpp"
#include "shell/program_state.hpp"

namespace ks {

class CommandLine;
class DataFiles;
class Detection;
class DownloadPart;
class DownloadProtocol;
class FileSystem;
class FilesPart;
class SharedBlockFactory;
class SimDisplay;
class WallClock;

// The companion's command channel and forwarded command lines, acting on the
// program through its download, its data files and detection.
class CompanionPart final : public CompanionHost {
 public:
  // Every link is a reference, so each referenced part must outlive this one.
  struct Links {
    SharedBlockFactory& blocks;
    WallClock& wall;
    FileSystem& fs;
    CommandLine& command_line;
    Detection& detection;
    DownloadProtocol& protocol;
    DownloadPart& download;
    FilesPart& files_part;
    DataFiles& files;
    SimDisplay& display;
    View& view;
  };
  CompanionPart(const ProgramServices& services, ProgramState& state, Links links);

  CompanionChannel& Channel() { return channel_; }

  void SetReset(bool on) override;
  HostOutcome Download() override;
  HostOutcome LoadFile(const std::string& name) override;
  void CloseWithoutSave() override;
  void Minimise() override;
  void Rescan(bool tva_lpt, bool tvb_lpt, bool tvb_com) override;
  void RefreshPanels() override;

 private:
  ProgramState& state_;
  Links l_;
  // Declared last, so state_ and l_ are already set when the channel, which receives this part as
  // its host, is constructed.
  CompanionChannel channel_;
};

}  // namespace ks
