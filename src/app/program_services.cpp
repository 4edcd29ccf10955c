/*
 * ProgramServices is built in two steps. The constructor sets up the port system (driver picked
 * from KESTROSIM_VIRTUAL_HW, registry name from KESTROSIM_REGISTRY), the serial device list and
 * its name mapping, and the command line. Attach then builds the file, protocol, download-sequence
 * and detection subsystems on the controller's buffer and options, and hands detection this object
 * as its shell and file loader. Several methods dereference files_, controller_, protocol_ or
 * detection_ directly, so they rely on Attach having run. Logical simulators are picked by
 * ActiveLSim, checked against 1..4 before LSim is indexed with it.
 */
#include "app/program_services.hpp"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <map>
#include <optional>

#include "emu/torvan_a_unit.hpp"
#include "emu/torvan_b_unit.hpp"
#include "files/ui/file_dialog_runner.hpp"
#include "hw/ui/scan_ports_dialog.hpp"
#include "platform/system_info.hpp"
#include "settings/common_block.hpp"
#include "settings/options_file.hpp"
#include "settings/sim_config_file.hpp"
#include "shell/exit_codes.hpp"
#include "shell/ui/main_window.hpp"
#include "sim/eprom_catalogue.hpp"

namespace ks {
namespace {

// Returns nullopt for an unset variable, so callers can tell unset from set-but-empty.
std::optional<std::string> Env(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

// KESTROSIM_REGISTRY gives the shared registry a name of its own: processes
// with different names never meet (test runs side by side use it). A value
// that could not be part of a shared-memory object's name is ignored.
PosixRegistryOptions RegistryOptions() {
  PosixRegistryOptions options;
  const std::string tag = Env("KESTROSIM_REGISTRY").value_or("");
  // The tag must be at most 64 characters, each alphanumeric or one of '-', '.', '_'. An empty tag
  // passes this test, but the next line drops it. For example "ci-1" becomes the prefix "ci-1.",
  // while "a/b" is ignored.
  const bool usable = tag.size() <= 64 && std::all_of(tag.begin(), tag.end(), [](char c) {
                        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' ||
                               c == '.' || c == '_';
                      });
  if (usable && !tag.empty()) options.tag = tag + ".";
  return options;
}

}  // namespace

// Members are built in header order, so system_serial_ exists before serial_names_ reads it. The
// serial_ lambda reads serial_names_ each time it is invoked, so the mapping that LoadOptions may
// later replace is the one used.
ProgramServices::ProgramServices(ProgramParts parts)
    : p_(parts),
      ports_(std::make_unique<PortSystem>(parts.clock,
                                          ChoosePortDriver(std::getenv("KESTROSIM_VIRTUAL_HW"), parts.clock),
                                          RegistryOptions())),
      system_serial_(EnumerateSerialDevices()),
      serial_names_({}, Env("KESTROSIM_SERIAL_PORTS"), system_serial_),
      serial_([this](const std::string& name) { return serial_names_.DevicePath(name); }),
      command_line_(parts.args) {
  // The body runs after every member is built, so ports_ already exists here.
  command_line_.SetPortLayer(&ports_->Ports());
}

ProgramServices::~ProgramServices() = default;

// Order matters: dialog_runner_ must exist before file_services_ takes its raw pointer,
// file_services_ before files_, and protocol_ before sequence_ and detection_, which hold it. ctx
// is passed to both the protocol and the sequence.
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
  scan_dialog_ = std::make_unique<ui::ScanPortsDialog>(p_.texts, &p_.window);
  detection_ = std::make_unique<Detection>(DetectionContext{
      sims_, *protocol_, ports_->Io(), ports_->Ports(), serial_, serial_names_, p_.log, p_.messages,
      p_.dialogs, p_.texts, p_.progress, controller.Buffer(), store_, options_->SpecialPort});
  detection_->SetShell(this);
  // In unattended runs detection gets no port dialog, so it scans without asking.
  detection_->SetPortDialog(p_.unattended ? nullptr : scan_dialog_.get());
  detection_->SetFileLoader(this);
  detection_->SetDownloadSequence(sequence_.get());
  detection_->SetConfigFile(controller.ConfigFileName());
  detection_->SetRecentFiles(&options_->RecentFiles);
}

// --- registry and ports ------------------------------------------------------

bool ProgramServices::RegisterApplication() {
  // The process id goes to the port system. The returned flag says whether it became active, and
  // any registry note is logged only when non-empty.
  const bool active = ports_->Start(static_cast<std::int32_t>(getpid()));
  if (!ports_->RegistryNote().empty()) p_.log.LogLine(ports_->RegistryNote());
  return active;
}

void ProgramServices::UnregisterApplication() {
  // The virtual units are dumped before Stop, while the port system is still running.
  DumpVirtualUnits();
  ports_->Stop();
}

// KESTROSIM_VIRTUAL_DUMP=PREFIX: at the end, every virtual parallel unit's
// memory goes to PREFIX-<port>-<channel>.bin and a line about it to
// PREFIX.txt, so that scripts and tests can see what a download did.
void ProgramServices::DumpVirtualUnits() {
  const char* prefix = std::getenv("KESTROSIM_VIRTUAL_DUMP");
  emu::VirtualLptBus* bus = ports_->Bus();
  // Nothing is written when the variable is unset or empty, or when there is no virtual bus.
  if (prefix == nullptr || prefix[0] == '\0' || bus == nullptr) return;
  // The summary is rewritten on each run, not appended to.
  std::ofstream summary(std::string(prefix) + ".txt", std::ios::trunc);
  for (const auto& port : bus->Ports()) {
    for (int channel = 1; channel <= 2; ++channel) {
      const emu::VirtualUnit* unit = port->Unit(channel);
      if (unit == nullptr) continue;
      char name[64];
      // For a port at base 0x378, channel 1 gives "-378-1", so the file is PREFIX-378-1.bin.
      std::snprintf(name, sizeof name, "-%X-%d", port->Base(), channel);
      const std::vector<std::uint8_t>* memory = nullptr;
      char line[256];
      // A B unit also reports its EPROM type and configuration, each masked to one byte for two
      // hex digits. An A unit reports only its resets. Any other unit type gets neither a file nor
      // a summary line.
      if (const auto* b = dynamic_cast<const emu::TorvanBUnit*>(unit)) {
        memory = &b->Memory();
        std::snprintf(line, sizeof line, "lpt=%X channel=%d model=B eprom-type=0x%02X configuration=0x%02X resets=%s",
                      port->Base(), channel, b->EpromType() & 0xFF, b->Configuration() & 0xFF,
                      emu::ResetChangesText(b->ResetChanges()).c_str());
      } else if (const auto* a = dynamic_cast<const emu::TorvanAUnit*>(unit)) {
        memory = &a->Memory();
        std::snprintf(line, sizeof line, "lpt=%X channel=%d model=A resets=%s", port->Base(), channel,
                      emu::ResetChangesText(a->ResetChanges()).c_str());
      } else {
        continue;
      }
      // One binary file per unit, holding its whole memory and truncated first.
      std::ofstream bin(std::string(prefix) + name + ".bin", std::ios::binary | std::ios::trunc);
      bin.write(reinterpret_cast<const char*>(memory->data()), static_cast<std::streamsize>(memory->size()));
      summary << line << "\n";
    }
  }
}

void ProgramServices::UseInertPortRoutines() { ports_->Io().BindInert(); }

void ProgramServices::InitPortRoutines() { ports_->Ports().EnumerateLptPorts(); }

// --- configuration -------------------------------------------------------------

bool ProgramServices::LoadOptions(const std::string& file, ProgramOptions& options) {
  // With the error_code overload, a failure yields an empty path instead of an exception, so
  // StartupDirectory becomes empty.
  std::error_code ec;
  options.StartupDirectory = std::filesystem::current_path(ec).string();
  ks::LoadOptions(store_, file, p_.program_dir, options);
  // Serial devices named in the configuration come before the others.
  std::map<std::string, std::string> configured;
  store_.SetFileName(file);
  // Reads keys COM1 through COM16 from the "Serial ports" section; empty values are skipped.
  for (int n = 1; n <= 16; ++n) {
    const std::string key = "COM" + std::to_string(n);
    if (std::string dev = store_.ReadConfigValue("Serial ports", key); !dev.empty()) configured[key] = dev;
  }
  // The mapping is rebuilt only when the file names at least one device; otherwise the
  // constructor's mapping stays in place.
  if (!configured.empty())
    serial_names_ = SerialPortNames(configured, Env("KESTROSIM_SERIAL_PORTS"), system_serial_);
  // Always reports success, whatever the reads found.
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
      // With no valid active simulator, or a BufSize that is not positive, BSIZE stays as it was.
      // A BufSize of 0x8000 sets BSIZE to 0x8000.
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
      // Both reset commands share one call: on for kCmdResetOn, off for kCmdResetOff.
      sequence_->SetReset(id == kCmdResetOn);
      controller_->RefreshSimPanels();
      break;
    case kCmdDownload:
      sequence_->Download();
      controller_->RefreshSimPanels();
      break;
    // Unknown ids are ignored.
    default: break;
  }
}

// --- files ---------------------------------------------------------------------

void ProgramServices::RefreshCurrentFileInfo() {
  if (files_) files_->RefreshCurrentFileInfo();
}

bool ProgramServices::DescribeCurrentFile(CurrentFileSummary& file) {
  // Returns false before Attach or when no file is current; in that case file is left untouched.
  if (!files_ || files_->current.name.empty()) return false;
  file.name = files_->current.name;
  file.start = files_->current.start;
  file.end = files_->current.end;
  // The size is narrowed to 32 bits for the summary.
  file.size = static_cast<std::int32_t>(files_->current.size);
  return true;
}

void ProgramServices::StoreActiveFileInfo() {
  // The name is stored only when there is a valid active simulator and files_ exists, but the
  // address display is refreshed either way.
  if (sims_.ActiveLSim >= 1 && sims_.ActiveLSim <= 4 && files_)
    sims_.LSim[sims_.ActiveLSim].FileName = files_->current.buffer_file_name;
  if (controller_ != nullptr) controller_->RefreshAddressInfo();
}

DeviceWindow ProgramServices::ActiveDevice() {
  DeviceWindow w;
  // With no valid active simulator the default window is returned.
  if (sims_.ActiveLSim < 1 || sims_.ActiveLSim > 4) return w;
  const logsimtype& l = sims_.LSim[sims_.ActiveLSim];
  w.active = true;
  w.first = l.BufStart;
  // The window is inclusive: BufStart 0x1000 with a 0x2000-byte EPROM gives last 0x2FFF.
  w.last = l.BufStart + EpromSize(l.EpromType) - 1;
  return w;
}

std::string ProgramServices::ProgramName() {
  // Before Attach there is no controller, so a fixed name is used.
  return controller_ != nullptr ? controller_->ProgramName() : std::string("KESTROSIM");
}

// --- simulators ------------------------------------------------------------------

void ProgramServices::ScanForSimulators() {
  // The scan-kind flag is set on the protocol before the start-up switches run. The config file
  // name is read from the controller again, and the maker is passed on only when its id is not
  // empty.
  ApplyScanKinds();
  detection_->SetConfigFile(controller_->ConfigFileName());
  const ManufacturerInfo& maker = controller_->Manufacturer();
  if (!maker.id.empty()) detection_->SetMaker(maker.id, maker.www);
  detection_->ApplyStartupSwitches();
}

void ProgramServices::ApplyScanKinds() {
  protocol_->AllScanKindsEnabled = command_line_.Switches.AllScanKinds();
}

// --- command line --------------------------------------------------------------

void ProgramServices::ParseCommandLine(bool refill) {
  (void)refill;  // the table is filled once; later calls re-read the switches
  // Before Attach there are no options, so the special address passed is 0. It is set again on
  // every call, before the switches are parsed.
  command_line_.SetConfiguredSpecialAddress(options_ != nullptr ? options_->SpecialPort.Address : 0);
  command_line_.ParseCommandLine();
  // The second argument is true when saved parameters were counted.
  if (detection_) detection_->SetStartupSwitches(&command_line_.Switches, command_line_.SavedParamCount > 0);
}

void ProgramServices::ReadAutoSwitches() {
  command_line_.ReadAutoSwitches();
  // Detection gets the extra LPT addresses only if it already exists, that is, after Attach.
  if (detection_) detection_->SetExtraLptAddresses(command_line_.ExtraLptAddresses);
}

bool ProgramServices::CompanionSwitchGiven() { return !command_line_.Switches.CompanionTag.empty(); }

void ProgramServices::HoldCancel(bool on) {
  p_.progress.HoldCancel(on);
}

int ProgramServices::SwitchExitCode() const {
  // Before Attach there is no detection outcome, so the code is kExitOk.
  if (!detection_) return kExitOk;
  const Detection::SwitchOutcome& o = detection_->Outcome();
  // The load comes first: after a failed load the unit got the wrong data
  // even when its download went through.
  if (o.load_failed) return kExitLoadFailed;
  if (o.download_failed) return kExitDownloadFailed;
  return kExitOk;
}

int ProgramServices::LoadNamedFile(const std::string& path) {
  // A file that cannot be found ends the load before it records a result.
  files_->result = kTransferFailed;
  files_->LoadNamedFile(path);
  StoreActiveFileInfo();
  // The result stays kTransferFailed unless the load records another one.
  return files_->result;
}

// --- what detection asks of the program ------------------------------------------

void ProgramServices::ShowMainWindow() {
  p_.window.show();
  p_.window.raise();
}

void ProgramServices::ExecuteCommand(int id) {
  // Recent-file ids map to a 1-based slot: kCmdReloadRecentFirst reloads slot 1. Every other id
  // goes to the controller's menu handler.
  if (id >= kCmdReloadRecentFirst && id <= kCmdReloadRecentLast) {
    files_->ReloadFile(id - kCmdReloadRecentFirst + 1);
    StoreActiveFileInfo();
    return;
  }
  controller_->HandleMenuItemClick(id);
}

void ProgramServices::StoreFileInfo(int lsim) {
  // Simulator 1 is stored at index 0, and so on; a value outside 1..4 is ignored.
  if (lsim >= 1 && lsim <= 4) lsim_files_[static_cast<std::size_t>(lsim - 1)] = files_->current;
}

void ProgramServices::RefreshMainDisplay() { controller_->RefreshSimPanels(); }
void ProgramServices::CloseWithoutSave() { controller_->CloseWithoutSave(); }
void ProgramServices::Minimise() { p_.window.Minimise(); }
// True when the controller reports its port driver as inactive.
bool ProgramServices::PortDriverMissing() { return !controller_->DriverActive(); }

void ProgramServices::WarningBox(std::string_view caption, std::string_view text) {
  p_.window.MessageBox(BoxIcon::Warning, caption, text, BoxButtons::Ok);
}

void ProgramServices::RefreshSimPanels() {
  // Only the reset button reflects the active simulator, and nothing changes when none is active.
  if (sims_.ActiveLSim >= 1 && sims_.ActiveLSim <= 4)
    p_.window.SetResetButtonState(sims_.LSim[sims_.ActiveLSim].ResetOn);
}

bool ProgramServices::DescribeActiveSimulator(ActiveSimulatorInfo& info) {
  // Returns false and leaves info untouched when no simulator is active.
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
