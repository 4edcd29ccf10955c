#include "app/program_services.hpp"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>

#include "files/ui/file_dialog_runner.hpp"
#include "platform/system_info.hpp"
#include "settings/common_block.hpp"
#include "settings/options_file.hpp"
#include "settings/sim_config_file.hpp"
#include "shell/ui/main_window.hpp"
#include "sim/eprom_catalogue.hpp"

namespace ks {
namespace {

// Command ids of the menus and tool buttons handled here.
constexpr int kCmdLoad = 3;
constexpr int kCmdSave = 4;
constexpr int kCmdResetOff = 17;
constexpr int kCmdDownload = 18;
constexpr int kCmdResetOn = 422;

std::optional<std::string> Env(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

}  // namespace

ProgramServices::ProgramServices(ProgramParts parts)
    : p_(parts),
      ports_(std::make_unique<PortSystem>(parts.clock,
                                          ChoosePortDriver(std::getenv("KESTROSIM_VIRTUAL_HW"), parts.clock))),
      serial_names_({}, Env("KESTROSIM_SERIAL_PORTS"), EnumerateSerialDevices()),
      serial_([this](const std::string& name) { return serial_names_.DevicePath(name); }) {}

ProgramServices::~ProgramServices() = default;

void ProgramServices::Attach(MainController& controller) {
  controller_ = &controller;
  options_ = &controller.Options();
  dialog_runner_ = std::make_unique<ui::QtFileDialogRunner>(&p_.window, p_.texts);
  file_services_ = std::unique_ptr<FileServices>(new FileServices{
      controller.Buffer(), p_.progress, p_.dialogs, p_.messages, p_.texts, p_.clock, p_.pump, fs_,
      dialog_runner_.get(), nullptr});
  files_ = std::make_unique<DataFiles>(*file_services_, p_.log, *this, options_->Load);
  ProtocolContext ctx{ports_->Io(), serial_,      p_.clock,    p_.pump,    p_.log,
                      p_.dialogs,   p_.texts,     controller.Buffer(), p_.progress, sims_};
  protocol_ = std::make_unique<DownloadProtocol>(ctx);
  sequence_ = std::make_unique<DownloadSequence>(ctx, *protocol_, &ports_->Registry());
}

// --- registry and ports ------------------------------------------------------

bool ProgramServices::RegisterApplication() {
  const bool active = ports_->Start(static_cast<std::int32_t>(getpid()));
  if (!ports_->RegistryNote().empty()) p_.log.LogLine(ports_->RegistryNote());
  return active;
}

void ProgramServices::UnregisterApplication() { ports_->Stop(); }

void ProgramServices::UseInertPortRoutines() { ports_->Io().BindInert(); }

void ProgramServices::InitPortRoutines() { ports_->Ports().EnumerateLptPorts(); }

// --- configuration -------------------------------------------------------------

bool ProgramServices::LoadOptions(const std::string& file, ProgramOptions& options) {
  std::error_code ec;
  options.StartupDirectory = std::filesystem::current_path(ec).string();
  ks::LoadOptions(store_, file, p_.program_dir, options);
  // Serial devices named in the configuration come before the others.
  std::map<std::string, std::string> configured;
  store_.SetFileName(file);
  for (int n = 1; n <= 16; ++n) {
    const std::string key = "COM" + std::to_string(n);
    if (std::string dev = store_.ReadConfigValue("Serial ports", key); !dev.empty()) configured[key] = dev;
  }
  if (!configured.empty())
    serial_names_ = SerialPortNames(configured, Env("KESTROSIM_SERIAL_PORTS"), EnumerateSerialDevices());
  return true;
}

int ProgramServices::ReadCommonBlock(const std::string& file) {
  return ks::ReadCommonBlock(config_io_, file, *options_);
}

bool ProgramServices::SaveOptions(const std::string& file, const ProgramOptions& options) {
  return ks::SaveOptions(store_, file, options);
}

bool ProgramServices::SaveSimulatorConfig(const std::string& file) {
  return ks::SaveSimulatorConfig(store_, file, sims_, options_->SpecialPort);
}

// --- commands ------------------------------------------------------------------

void ProgramServices::DispatchCommand(int id) {
  switch (id) {
    case kCmdLoad:
      LoadCommand(*files_, *dialog_runner_);
      StoreActiveFileInfo();
      break;
    case kCmdSave: {
      // The save dialog offers the active simulator's buffer.
      BufferState& b = controller_->Buffer();
      if (sims_.ActiveLSim >= 1 && sims_.ActiveLSim <= 4) {
        const logsimtype& l = sims_.LSim[sims_.ActiveLSim];
        b.BSIZE = l.BufSize > 0 ? l.BufSize : b.BSIZE;
      }
      SaveCommand(*files_, *dialog_runner_);
      StoreActiveFileInfo();
      break;
    }
    case kCmdResetOn:
    case kCmdResetOff:
      sequence_->SetReset(id == kCmdResetOn);
      controller_->RefreshSimPanels();
      break;
    case kCmdDownload:
      sequence_->Download();
      controller_->RefreshSimPanels();
      break;
    default: break;
  }
}

// --- files ---------------------------------------------------------------------

void ProgramServices::RefreshCurrentFileInfo() {
  if (files_) files_->RefreshCurrentFileInfo();
}

bool ProgramServices::DescribeCurrentFile(CurrentFileSummary& file) {
  if (!files_ || files_->current.name.empty()) return false;
  file.name = files_->current.name;
  file.start = files_->current.start;
  file.end = files_->current.end;
  file.size = static_cast<std::int32_t>(files_->current.size);
  return true;
}

void ProgramServices::StoreActiveFileInfo() {
  if (sims_.ActiveLSim >= 1 && sims_.ActiveLSim <= 4 && files_)
    sims_.LSim[sims_.ActiveLSim].FileName = files_->current.buffer_file_name;
  if (controller_ != nullptr) controller_->RefreshAddressInfo();
}

DeviceWindow ProgramServices::ActiveDevice() {
  DeviceWindow w;
  if (sims_.ActiveLSim < 1 || sims_.ActiveLSim > 4) return w;
  const logsimtype& l = sims_.LSim[sims_.ActiveLSim];
  w.active = true;
  w.first = l.BufStart;
  w.last = l.BufStart + EpromSize(l.EpromType) - 1;
  return w;
}

std::string ProgramServices::ProgramName() {
  return controller_ != nullptr ? controller_->ProgramName() : std::string("KESTROSIM");
}

// --- simulators ------------------------------------------------------------------

void ProgramServices::ActivateLsim(int n) {
  logsimtype& l = sims_.LSim[n];
  if (l.BufSize <= 0) l.BufSize = EpromSize(l.EpromType);
  sims_.ActiveLSim = static_cast<std::uint8_t>(n);
  if (!controller_->Buffer().ACTIVATEBUFFER(n, l.BufSize, l.Width)) sims_.ActiveLSim = 0;
}

void ProgramServices::ScanForSimulators() {
  // Until detection is in place: the saved setup when it still matches, else
  // one logical simulator on a demo unit.
  if (!LoadSimulatorConfig(store_, controller_->ConfigFileName(), sims_)) {
    sims_.ResetRecords();
    sims_.DemoMode = true;
    sims_.FSim[1].Present = true;
    sims_.FSim[1].LogicalSim = 1;
    sims_.LSim[1].Slots[1] = 1;
    UpdateComplete(sims_.LSim[1]);
    p_.log.LogLine(p_.texts.Translate(" Program is running in demo mode."), false, true);
  }
  int active = sims_.ActiveLSim >= 1 && sims_.ActiveLSim <= 4 ? sims_.ActiveLSim : 1;
  ActivateLsim(active);
}

void ProgramServices::RefreshSimPanels() {
  if (sims_.ActiveLSim >= 1 && sims_.ActiveLSim <= 4)
    p_.window.SetResetButtonState(sims_.LSim[sims_.ActiveLSim].ResetOn);
}

bool ProgramServices::DescribeActiveSimulator(ActiveSimulatorInfo& info) {
  if (sims_.ActiveLSim < 1 || sims_.ActiveLSim > 4) return false;
  const logsimtype& l = sims_.LSim[sims_.ActiveLSim];
  info.eprom_size = EpromSize(l.EpromType);
  info.width = l.Width;
  info.buf_start = l.BufStart;
  info.dev_start = l.DevStart;
  info.dev_end = l.DevEnd;
  return true;
}

std::string ProgramServices::ProcessorText() { return ks::ProcessorText(p_.texts); }
std::string ProgramServices::SystemText() { return ks::SystemText(); }

}  // namespace ks
