/*
 * Scans the parallel and serial ports for simulator units, fills the found-unit records and falls
 * back to demo mode when none answer. ScanForSimulators repeats RunScan until a unit is found or
 * the user gives up, and RunScan logs around ProbeAll. ProbeAll picks the ports
 * (StartupPortSelection or every port, then the optional dialog through PrepareDialog and
 * TakeDialogResult), turns them into targets with BuildTargets, then probes for first-generation
 * units on LPT, second-generation units on LPT, and serial units, in that order. LptScanSet is
 * shared by these steps: an entry whose unit was found is erased, so the later LPT pass skips it.
 * ScanBroken latches a user cancel for the rest of one ProbeAll pass.
 */
#include "hw/detection.hpp"

#include <algorithm>

#include "common/progress.hpp"
#include "common/sinks.hpp"
#include "common/startup_switches.hpp"
#include "hw/download.hpp"
#include "hw/lpt_ports.hpp"
#include "hw/lpt_probe.hpp"
#include "hw/protocol.hpp"
#include "hw/serial_names.hpp"
#include "hw/serial_port.hpp"
#include "settings/config_store.hpp"
#include "settings/config_text.hpp"
#include "settings/program_options.hpp"
#include "settings/sim_config_file.hpp"
#include "texts/text_service.hpp"

namespace ks {
namespace {

constexpr int kMaxComNumber = 15;

// Replaces the first "%x" of a translated format by the value in upper-case
// hexadecimal.
std::string FormatHex(std::string format, std::uint32_t value) {
  if (const auto at = format.find("%x"); at != std::string::npos)
    format.replace(at, 2, HexText(value));
  return format;
}

std::vector<std::string> AllComNames() {
  std::vector<std::string> names;
  // Yields the fixed names COM1 to COM15, used where every serial port is allowed.
  for (int n = 1; n <= kMaxComNumber; ++n) names.push_back("COM" + std::to_string(n));
  return names;
}

}  // namespace

Detection::Detection(DetectionContext ctx) : ctx_(ctx) {}

void Detection::SetStartupSwitches(const StartupSwitches* switches, bool with_parameters) {
  switches_ = switches;
  with_parameters_ = with_parameters;
  // The kinds come from the switches only when switches are given; otherwise the kinds set earlier
  // stay.
  if (switches != nullptr)
    kinds_ = {switches->ScanTvaLpt, switches->ScanTvbLpt, switches->ScanTvbCom};
  // Until the switches have run, their load and download count as not done:
  // a program stopped before then has not done what its command line asked.
  if (switches != nullptr && !switches_applied_)
    outcome_ = {with_parameters && !switches->FileName.empty(),
                with_parameters && switches->Download};
}

void Detection::Log(const std::string& english) {
  ctx_.log.LogLine(ctx_.texts.Translate(english));
}
void Detection::LogText(const std::string& text, bool end_line) {
  ctx_.log.LogLine(text, false, false, end_line);
}

// --- ScanForSimulators ------------------------------------------------------

void Detection::ScanForSimulators(bool startup) {
  LptScanSet.clear();
  // Every parallel entry from 1 to the port count starts as a scan candidate, and every serial
  // port the system lists is offered and checked.
  for (int e = 1; e <= ctx_.ports.LptPortCount(); ++e) LptScanSet.insert(e);
  model_ = ScanPortsModel{};
  ComScanList.clear();
  for (const std::string& name : ctx_.serial_names.Ports()) {
    model_.Com.push_back({name, ctx_.serial_names.Display(name), true});
    ComScanList.push_back(name);
  }
  ctx_.protocol.AllScanKindsEnabled = kinds_.All();

  bool s = startup;
  if (kinds_.All()) {
    bool found = false;
    for (;;) {
      found = RunScan(s);
      // A scan whose flag says nothing was found counts as failed even if RunScan returned true.
      if (ScanNothingFound) found = false;
      if (found) break;
      // The loop runs again only when the dialog returns 1; a retry is a rescan that also asks for
      // the ports.
      const int answer = ctx_.dialogs.ShowMessageWindow(
          ctx_.texts.Translate("Simulator communication error"),
          ctx_.texts.Translate("Please check the following: \\n\\n1. The simulator is present.\\n"
                               "2. The simulator power is ON - light POWER LED on simulator.\\n"
                               "3. The simulator is connected to the paralel/serial port of the PC "
                               "properly.\\n"),
          "", ctx_.texts.Translate("Do you want to search simulator again?"));
      if (answer != 1) break;
      s = false;
      AskPorts = true;
    }
    // The missing-driver warning is shown only after the user has given up without a unit.
    if (!found && shell_->PortDriverMissing())
      shell_->WarningBox(
          ctx_.texts.Translate("Warning: No LPT ports detected"),
          FormatText(ctx_.texts.Translate(
                         "Program requires correctly installed %s IO ports driver under Windows "
                         "NT/2000\\nto work with %s simulators  connected through LPT port.\\nFor "
                         "details look at %s WWW site \"%s\".\\n\\nProgram will run in DEMO mode "
                         "now."),
                     maker_, maker_, maker_, maker_site_));
  } else {
    const bool found = RunScan(true);
    // With some scan kinds switched off there is one scan and no retry dialog; the companion
    // program is told the result.
    if (!found || ScanNothingFound) ctx_.sims.DemoMode = true;
    shell_->SendToCompanion(ctx_.sims.DemoMode ? "SIM_No_Found" : "SIM_Found");
  }
  // A cancelled scan leaves no unit either: that is demo mode as well.
  if (ScanNothingFound || CountPresent(ctx_.sims.FSim) == 0) ctx_.sims.DemoMode = true;
  if (ctx_.sims.DemoMode) EnterDemoMode();
}

void Detection::EnterDemoMode() {
  ctx_.sims.DemoMode = true;
  ctx_.sims.ResetRecords();
  // Demo mode uses one pretend unit: physical simulator 1 in slot 1 of logical simulator 1, which
  // becomes the active one.
  ctx_.sims.FSim[1].Present = true;
  ctx_.sims.FSim[1].LogicalSim = 1;
  logsimtype& l = ctx_.sims.LSim[1];
  l.Slots[1] = 1;
  l.Complete = true;
  ctx_.sims.ActiveLSim = 1;
  Log(" Program is running in demo mode.");
}

// --- RunScan ----------------------------------------------------------------

bool Detection::RunScan(bool startup) {
  ctx_.messages.BusyCursor(true);
  // A cancel left pending from before is consumed here, so it stops this scan instead of the next
  // port's probe.
  if (ctx_.progress.TakeCancel()) {
    Log("Scanning cancelled by user.");
    ctx_.messages.BusyCursor(false);
    return false;
  }
  const std::string header = FormatText(ctx_.texts.Translate("Scanning port(s) for %s"),
                                        ctx_.texts.Translate("supported simulators"));
  LogText(header);
  // The dotted underline is as long as the header: a 30-character header gets " ..." plus 26 dots.
  // Headers of 4 characters or fewer get just " ...".
  LogText(" ..." + std::string(header.size() > 4 ? header.size() - 4 : 0, '.'));

  const bool found = ProbeAll(startup);
  ScanNothingFound = !found;
  LogText(" ");
  if (!found) {
    Log("Program found none simulator.");
  } else {
    Log("Program found following simulators:");
    for (const presenttype& u : ctx_.sims.FSim) {
      if (!u.Present) continue;
      const char* label =
          u.Model == kModelFirstGen ? "   TORVAN-A on ........" : "   TORVAN-B(L) on ....";
      LogText(ctx_.texts.Translate(label) + " " + LocationText(u));
    }
  }
  ctx_.messages.BusyCursor(false);
  return found;
}

std::string Detection::LocationText(const presenttype& u) const {
  if (u.Port.Kind == kPortCom) return ctx_.serial_names.Display(u.Port.Name);
  std::string name = ctx_.ports.LptPortName(u.Port.LptAddress);
  // An LPT without a system name is shown by its hexadecimal address.
  if (name.empty()) name = FormatHex(ctx_.texts.Translate("LPT at %xh"), u.Port.LptAddress);
  return name;
}

// --- ProbeAll ---------------------------------------------------------------

void Detection::StartupPortSelection() {
  const StartupSwitches* sw = switches_;
  // A special address from the switches is marked known, so the configuration file's value is not
  // read over it.
  if (sw != nullptr && sw->SpecialGiven) {
    ctx_.special.Address = sw->SpecialAddress;
    special_known_ = true;
  }
  if (sw != nullptr && sw->PortSwitchCount > 0) {
    LptScanSet.clear();
    for (const std::string& name : sw->LptPorts) {
      std::int32_t n;
      // A name like "LPT2" is parsed from its fourth character on; numbers outside 1 to the port
      // count are dropped.
      if (name.size() > 3 && ParseSwitchDecimal(std::string_view(name).substr(3), n) && n >= 1 &&
          n <= ctx_.ports.LptPortCount())
        LptScanSet.insert(n);
    }
    restriction_ = sw->ComPorts;
  } else {
    ctx_.config.SetFileName(config_file_);
    if (!special_known_) {
      ctx_.special = ReadScanSpecialPort(ctx_.config);
      special_known_ = true;
    }
    const SavedScanSetup saved = ReadSavedScanSetup(ctx_.config);
    if (!saved.saved) {
      Log("INI file not exist.");
      restriction_ = AllComNames();
      // Without a saved setup, every COM name is allowed, and with all scan kinds on, the user is
      // asked for the ports.
      if (kinds_.All()) AskPorts = true;
    } else {
      // Start-up scans only probe where units were found before.
      LptScanSet.clear();
      restriction_ = std::vector<std::string>{};
      for (const std::string& port : saved.unit_ports) {
        std::int32_t number;
        if (port.rfind("COM", 0) == 0)
          restriction_->push_back(port);
        else if (port.rfind("LPT", 0) == 0 &&
                 ParseSwitchDecimal(std::string_view(port).substr(3), number))
          LptScanSet.insert(number);
      }
    }
  }
  // The excluded port is removed last, so it wins over both the switches and the saved setup.
  if (sw != nullptr && sw->ExcludedLpt >= 0) LptScanSet.erase(sw->ExcludedLpt);
}

void Detection::PrepareDialog() {
  ctx_.special.Enabled = ctx_.special.Address > 0;
  model_.Lpt.clear();
  for (int e : LptScanSet)
    if (e >= 1 && e <= ctx_.ports.LptPortCount())
      model_.Lpt.push_back({e, ctx_.ports.LptPortAddress(e), true});
  model_.SetSpecialAddress(ctx_.special.Address);
  model_.SetSpecialChecked(ctx_.special.Enabled);
  // Autodetect would drop the special port: start without it when one is set.
  model_.SetAutodetect(!ctx_.special.Enabled);
}

void Detection::TakeDialogResult(bool scan) {
  if (!scan) {
    // Cancel empties both port sets, and BuildTargets then adds no special or extra address, so
    // the pass probes nothing.
    cancelled_ = true;
    LptScanSet.clear();
    ComScanList.clear();
    return;
  }
  ComScanList = model_.CheckedComPorts();
  ctx_.special.Address = model_.ChosenSpecialAddress();
  ctx_.special.Enabled = ctx_.special.Address > 0;
  for (const ScanPortsModel::LptItem& item : model_.Lpt) {
    if (item.checked)
      LptScanSet.insert(item.entry);
    else
      LptScanSet.erase(item.entry);
  }
}

void Detection::BuildTargets() {
  targets_.clear();
  const int count = ctx_.ports.LptPortCount();
  for (int e = 1; e <= count; ++e)
    if (LptScanSet.count(e) != 0) targets_.push_back({e, ctx_.ports.LptPortAddress(e)});
  if (cancelled_) return;
  // Addresses beyond the system's ports get entries after the port count: with 3 ports, the
  // special address is entry 4 and two extra addresses are 5 and 6. Each is added to LptScanSet,
  // or ScanLpt would skip it.
  int entry = count + 1;
  auto add = [this](int e, std::uint16_t a) {
    const bool known = std::any_of(targets_.begin(), targets_.end(),
                                   [a](const LptTarget& t) { return t.address == a; });
    // An address already targeted is not probed twice; its entry number is still used up.
    if (known) return;
    targets_.push_back({e, a});
    LptScanSet.insert(e);
  };
  if (ctx_.special.Enabled && ctx_.special.Address > 0 && ctx_.special.Address <= 0xFFFF)
    add(entry, static_cast<std::uint16_t>(ctx_.special.Address));
  for (std::uint16_t a : extra_) add(++entry, a);
}

bool Detection::ProbeAll(bool startup) {
  shell_->ShowScanningWindow(true);
  ctx_.messages.BusyCursor(true);
  restriction_.reset();
  cancelled_ = false;
  broken_ = false;
  exchanged_ = false;

  if (startup) {
    StartupPortSelection();
  } else {
    // A rescan looks at every port again, also those an earlier pass left out.
    LptScanSet.clear();
    for (int e = 1; e <= ctx_.ports.LptPortCount(); ++e) LptScanSet.insert(e);
  }
  // A rescan, or a start-up that only scans serial ports, lifts any serial restriction from the
  // switches or the saved setup.
  if (!startup || (!kinds_.a_lpt && !kinds_.b_lpt && kinds_.b_com)) restriction_ = AllComNames();
  PrepareDialog();
  if (AskPorts) {
    AskPorts = false;
    // Without a dialog runner this counts as choosing Scan.
    TakeDialogResult(port_dialog_ == nullptr || port_dialog_->Run(model_));
  }
  BuildTargets();

  // Records from earlier scans are cleared before probing, so a unit no longer present is not
  // kept.
  for (presenttype& p : ctx_.sims.FSim) p = presenttype{};
  // The units found may be others, or the same ones after a power cycle:
  // nothing is known about what they hold.
  if (sequence_ != nullptr) sequence_->Memos().ForgetAll(FullReason::Scan);
  fsimtype result;
  const bool anything = !targets_.empty() || !ComScanList.empty();
  // A rescan probes even with nothing selected; a start-up scan runs only the kinds enabled for
  // it.
  if (anything || !startup) {
    if (!startup || kinds_.a_lpt) ScanLptForA(result);
    if (!startup || kinds_.b_lpt) ScanLptForB(result);
    if (!startup || kinds_.b_com) ScanCom(result);
  }
  ctx_.sims.FSim = result;
  const bool found = CountPresent(result) > 0;
  // Demo mode follows the result of each pass, so a later successful rescan leaves it.
  ctx_.sims.DemoMode = !found;

  ctx_.messages.BusyCursor(false);
  shell_->ShowScanningWindow(false);
  shell_->ShowMainWindow();
  return found;
}

bool Detection::ScanBroken() {
  // The Cancel of the scanning window (or its break key) stops the scan
  // before the next port; what was found so far stays.
  if (!broken_ && ctx_.progress.PollCancel() && ctx_.progress.TakeCancel()) {
    broken_ = true;
    LogText(" ");
    Log("Scanning cancelled by user.");
  }
  return broken_;
}

// --- the parallel ports -----------------------------------------------------

bool Detection::ScanLptForA(fsimtype& result) {
  return ScanLpt(result, true);
}
bool Detection::ScanLptForB(fsimtype& result) {
  return ScanLpt(result, false);
}

bool Detection::ScanLpt(fsimtype& result, bool first_generation) {
  LogText(" ");
  Log(first_generation ? "TORVAN-A on LPT ......." : "TORVAN-B(L) on LPT ...");
  bool any = false;
  for (const LptTarget& t : targets_) {
    if (ScanBroken()) break;
    // An entry erased by the first-generation pass holds a unit already, so the second-generation
    // pass does not probe it.
    if (LptScanSet.count(t.entry) == 0) continue;  // a unit of the other model is there
    LogText(ctx_.texts.Translate(" Scaning at LPT") + std::to_string(t.entry) + " " +
                HexText(t.address) + "h",
            false);
    if (!ctx_.ports.PreparePort(t.address)) {
      Log(" - port address is not exist,");
      continue;
    }
    const PortProbe probe = first_generation
                                ? ProbeLptA(ctx_.io, ctx_.protocol, t.address, t.entry)
                                : ProbeLptB(ctx_.io, ctx_.protocol, t.address, t.entry);
    if (probe.Found()) {
      any = true;
      LptScanSet.erase(t.entry);
      Log(" - found,");
      MergePortUnits(result, probe, exchanged_);
      if (first_generation) ctx_.io.PortOut(t.address, 0xB6);
    } else {
      // A port where nothing answered is handed back through RestorePort; a port with a unit is
      // not.
      ctx_.ports.RestorePort(t.address);
      Log(" - not found,");
    }
  }
  return any;
}

// --- the serial ports -------------------------------------------------------

bool Detection::ComAllowed(const std::string& name) const {
  const auto listed = [&name](const std::vector<std::string>& list) {
    return std::any_of(list.begin(), list.end(), [&name](const std::string& n) {
      // Matching ignores case and surrounding blanks: " com3" matches "COM3". A port must be in
      // ComScanList and, when a restriction is in force, also in it.
      return EqualNoCase(TrimBlanks(n), TrimBlanks(name));
    });
  };
  if (!listed(ComScanList)) return false;
  return !restriction_ || listed(*restriction_);
}

bool Detection::ScanCom(fsimtype& result) {
  LogText(" ");
  Log("TORVAN-B(L) on COM ...");
  SerialPort& s = ctx_.serial;
  ComLink& link = ctx_.protocol.Com();
  bool any = false;
  const std::vector<std::string> system_ports = ctx_.serial_names.Ports();
  for (std::size_t i = 0; i < system_ports.size(); ++i) {
    if (ScanBroken()) break;
    const std::string& name = system_ports[i];
    if (!ComAllowed(name)) continue;
    if (s.Connected()) s.Close();
    s.SetPortName(name);
    LogText(ctx_.texts.Translate(" Scaning at ") + ctx_.serial_names.Display(name), false);
    if (!s.Open()) {
      // Not a serial device, or held by another program: say why and go on.
      LogText(ctx_.texts.Translate(" - cannot be opened: ") + s.LastError());
      continue;
    }
    // Each port is first tried on the 115200 8E1 line. ProbeRate then picks the line the unit
    // answers on.
    link.UseSettings({115200, 'E'});
    link.ApplySettings();
    // A port that will not take the fast line may still carry the slow one;
    // its refusal is said only when no unit answers.
    std::string refused = s.LastError();
    // Errors left over from opening and setup are taken here, so they do not count against the
    // probe's answer.
    s.TakeErrors();
    // A pending break is answered without identifying, so the unit is ready for the probe.
    link.CheckAttention(false);
    const bool found = link.ProbeRate() && link.Identify();
    if (!s.LastError().empty()) refused = s.LastError();
    Log(found ? " - found," : " - not found,");
    if (!found && !refused.empty()) LogText(" " + refused);
    if (const std::string notice = s.TakeNotice(); !notice.empty()) LogText(" " + notice);
    if (found) {
      any = true;
      const int slot = FirstFreeSlot(result);
      // Past four units a found port is not recorded but still counts as found. Its port is closed
      // at the next port or after the loop.
      if (slot == 0) continue;  // four units are kept
      presenttype& u = result[slot];
      u = presenttype{};
      u.Present = true;
      u.Model = kModelSecondGen;
      u.MemorySize = static_cast<std::int32_t>(link.ReportedSize());
      u.Port.Kind = kPortCom;
      // For a serial unit this field holds the port's one-based position in the system's list, not
      // an address.
      u.Port.LptAddress = static_cast<std::uint16_t>(i + 1);
      u.Port.BaudRate = link.Settings().baud;
      u.Port.Parity = link.Settings().parity;
      u.Port.Name = name;
    } else {
      // A found port stays open, with the line the unit answered on. Other ports are closed here.
      s.Close();
    }
  }
  if (s.Connected()) s.Close();
  return any;
}

}  // namespace ks
