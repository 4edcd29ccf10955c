#include "shell/main_controller.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "common/trailer_check.hpp"
#include "common/version.hpp"
#include "common/wait.hpp"
#include "shell/address_info.hpp"
#include "shell/command_line.hpp"
#include "common/strings.hpp"

namespace ks {
namespace {

constexpr std::uint32_t kSplashMinimumMs = 2000;
constexpr int kMainTimerMs = 200;
constexpr int kCheckOtherAppMs = 100;
constexpr std::int32_t kOffScreenLimit = 6000;
constexpr std::int32_t kOnScreenPosition = 51;

}  // namespace

MainController::MainController(ShellParts parts, StartupInfo info)
    : p_(parts),
      info_(std::move(info)),
      buffer_(parts.halt, parts.log, parts.messages, parts.texts) {
  const std::filesystem::path path(info_.program_path);
  program_dir_ = path.parent_path().string();
  program_name_ = UpperAscii(path.stem().string());
  // Until the configuration is read the window stands at 58, 58.
  options_.Window.Left = options_.Window.Top = 58;
}

std::string MainController::InDir(std::string_view name) const {
  if (program_dir_.empty()) return std::string(name);
  return (std::filesystem::path(program_dir_) / std::string(name)).string();
}

std::string MainController::ConfigFileName() const {
  if (!info_.config_file.empty()) return info_.config_file;
  return std::filesystem::path(info_.program_path).replace_extension(".INI").string();
}

std::string MainController::RunMarkerPath() const {
  const std::string& dir =
      !info_.temp_dir.empty() && info_.temp_dir.size() <= 256 ? info_.temp_dir : program_dir_;
  return (std::filesystem::path(dir) / kRunMarkerName).string();
}

void MainController::Terminate() {
  stop_ = true;
  p_.view.Terminate();
}

// --- FormCreate ---------------------------------------------------------------

void MainController::FormCreate() {
  // C1: fresh state.
  stop_ = info_.terminated;
  close_mode_ = CloseMode::None;

  // C2: the manufacturer information. Without it there is nothing to show.
  mfr_result_ = ReadManufacturerInfo(InDir("sim.mfr"), ProgramVersion, mfr_);
  if (mfr_result_ != kMfrOk) {
    p_.view.MessageBox(
        BoxIcon::Error, program_name_,
        FormatText(p_.texts.Translate("Manufacturer information file \"sim.mfr\" is missing or "
                                      "corrupted (error %s).\\nReinstall KESTRO software pack."),
                   std::to_string(mfr_result_)),
        BoxButtons::Ok);
    Terminate();
    return;
  }

  // C3: language test mode.
  language_test_ = HasIgnoreLanguageCrc(info_.args);

  // C4: the icon, only when it passes the trailer check.
  if (!mfr_.icon.empty() && TrailerCheckFile(InDir(mfr_.icon)) == kTrailerOk)
    p_.view.LoadIcon(InDir(mfr_.icon));

  // C5: the logo likewise; otherwise hidden.
  if (!mfr_.logo.empty() && TrailerCheckFile(InDir(mfr_.logo)) == kTrailerOk) {
    if (!p_.view.LoadLogo(InDir(mfr_.logo))) p_.view.ShowLogo(false);
  } else {
    p_.view.ShowLogo(false);
  }
  // C6: the fallback logo, without a check.
  if (!p_.view.LogoVisible()) p_.view.ShowLogo(p_.view.LoadLogo(InDir("tamrik.bmp")));

  // C7-C9: command line, registry and driver, port routines.
  p_.services.ParseCommandLine(true);
  driver_active_ = p_.services.RegisterApplication();
  if (!driver_active_ && p_.services.IsNtFamily()) {
    p_.services.UseInertPortRoutines();
    p_.services.UnregisterApplication();
  }
  p_.services.InitPortRoutines();
  p_.services.ParseCommandLine(false);

  // C10.
  close_mode_ = CloseMode::None;
  p_.view.SetLogoLimits(79, 35);
}

void MainController::FormShow() {
  if (!stop_) InicializujProgram();
}

// --- InicializujProgram --------------------------------------------------------

void MainController::InicializujProgram() {
  // The splash wait processes events: a close request waits for the end.
  OperationScope operation(*this);
  // I1: off screen while initialising.
  p_.view.SetGeometry({8000, 7000, 800, 600});
  InitialiseSteps();
  if (splash_open_) {
    p_.view.CloseSplash();
    splash_open_ = false;
  }
  // Whatever happened, the saved geometry comes back, on screen.
  WindowGeometry g = options_.Window;
  if (g.Left > kOffScreenLimit) g.Left = kOnScreenPosition;
  if (g.Top > kOffScreenLimit) g.Top = kOnScreenPosition;
  g.Width = std::max(g.Width, min_width_);
  g.Height = std::max(g.Height, min_height_);
  p_.view.SetGeometry(g);
}

bool MainController::InitialiseSteps() {
  // I2: splash window, unless the first parameter is exactly "nosplash".
  if (info_.args.empty() || info_.args[0] != "nosplash") {
    const std::string picture = mfr_.splash.empty() ? std::string() : InDir(mfr_.splash);
    if (!picture.empty() && TrailerCheckFile(picture) == kTrailerOk &&
        p_.view.ShowSplash(title_, picture)) {
      splash_open_ = true;
      splash_shown_at_ = p_.clock.Ticks();
    }
  }

  // I3: configuration, then the buffer.
  const std::string config = ConfigFileName();
  p_.services.LoadOptions(config, options_);
  if (std::filesystem::exists(config)) p_.services.ReadCommonBlock(config);
  if (!buffer_.INITBUFFER(program_name_)) {
    Terminate();
    return false;
  }

  // I4-I9: languages.
  if (language_test_) p_.services.UseLanguageTestNames();
  const std::string english = InDir(language_test_ ? "siml_en.tst" : "siml_en.msg");
  const std::string language_missing = p_.texts.Translate(
      "Language file is missing or corrupted!\\nReinstall KESTRO software pack.");
  if (!p_.services.CheckLanguageFile(english, language_test_)) {
    p_.view.MessageBox(BoxIcon::Error, program_name_, language_missing, BoxButtons::Ok);
    Terminate();
    return false;
  }
  switch (p_.services.LoadLanguages()) {
    case LanguageLoad::Ok: break;
    case LanguageLoad::FellBackToEnglish:
      p_.view.MessageBox(BoxIcon::Error, program_name_,
                         p_.texts.Translate("Language settings are incorrect or required language "
                                            "files missing!\\nProgram will start with English "
                                            "user interface."),
                         BoxButtons::Ok);
      break;
    case LanguageLoad::Failed:
      p_.view.MessageBox(BoxIcon::Error, program_name_, language_missing, BoxButtons::Ok);
      Terminate();
      return false;
  }

  // I10: texts, language report, help file, menus; disabled until ready.
  p_.services.ApplyInterfaceTexts();
  p_.services.OpenLanguageReport();
  p_.services.SelectHelpFile();
  p_.services.BuildMenus();
  p_.view.EnableWindow(false);

  // I11: title.
  title_ = BuildTitle();
  p_.view.SetCaption(title_);
  p_.view.SetApplicationTitle(title_);

  // I12: size limits, wider with large fonts.
  int columns = 247 + 179 + 220;
  min_height_ = 468;
  if (p_.view.TextWidth("WW") > 24) {
    columns = 302 + 216 + 246;
    min_height_ += 110;
  }
  min_width_ = columns + 4 * 6;
  const ScreenSize screen = p_.view.Screen();
  p_.view.SetSizeLimits(min_width_, min_height_, screen.width, screen.height);

  // I13: file dialog, "/A" switches, splash closed after its minimum time,
  // then the deferred start on the first timer tick.
  p_.services.CreateFileDialog();
  p_.services.ReadAutoSwitches();
  if (splash_open_) {
    const std::uint32_t shown = TicksSince(splash_shown_at_, p_.clock.Ticks());
    if (shown < kSplashMinimumMs) WaitMs(p_.clock, p_.pump, kSplashMinimumMs - shown);
    p_.view.CloseSplash();
    splash_open_ = false;
  }
  deferred_pending_ = true;
  p_.view.StartTimer(TimerId::Main, kMainTimerMs);
  return true;
}

std::string MainController::BuildTitle() const {
  return program_name_ + " - " +
         FormatText(p_.texts.Translate("universal control program for %s simulators."), mfr_.id) +
         " " + ProgramVersion;
}

// --- deferred start ------------------------------------------------------------

void MainController::HandleTimer() {
  if (stop_) return;  // a tick that was already queued when the window closed
  // R1: the run marker.
  if (!p_.marker.IsOpen()) {
    const std::string path = RunMarkerPath();
    if (!p_.marker.Create(path))
      p_.view.MessageBox(BoxIcon::Information, program_name_,
                         p_.texts.Translate("Can't create file ") + "\"" + path + "\"",
                         BoxButtons::Ok);
  }
  // R2: only the first tick goes on.
  if (!deferred_pending_) return;
  // The scan, and the load and download of the start-up switches, run here.
  OperationScope operation(*this);
  deferred_pending_ = false;
  p_.view.StopTimer(TimerId::Main);
  p_.view.EnableWindow(false);

  // R3-R4: the welcome block.
  LogWelcome();
  if (!driver_active_) {
    p_.log.LogLine(p_.texts.Translate("Note: KESTRO LPT port driver is not active."));
    p_.log.LogLine("");
  }
  // R5-R7: companion channel, simulators, companion polling.
  p_.services.OpenCommandChannel();
  p_.services.ScanForSimulators();
  if (p_.services.CompanionSwitchGiven())
    p_.view.StartTimer(TimerId::CheckOtherApp, kCheckOtherAppMs);

  // R8: ready.
  p_.view.EnableWindow(true);
  busy_ = false;
  ready_ = true;
  RefreshSimPanels();
  p_.services.UpdateLogSimMenuItems();
  p_.view.Refresh();
  // R9.
  p_.view.InstallApplicationHooks();
}

void MainController::LogWelcome() {
  const std::string rule(50, '=');
  const std::tm now = p_.wall.Now();
  p_.log.LogLine("Welcome to Tamrik simulators control program " + program_name_ + ".", false,
                 true);
  p_.log.LogLine(std::string("Version ... ") + ProgramVersion);
  p_.log.LogLine(rule, false, true);
  p_.log.LogLine(FormatText(p_.texts.Translate("Today is %s, %s."), DateText(now), TimeText(now)));
  p_.log.LogLine(p_.services.ProcessorText());
  p_.log.LogLine(FormatText(p_.texts.Translate("Operating system: %s."), p_.services.SystemText()));
  p_.log.LogLine(rule, false, true);
}

void MainController::CheckOtherAppTimer() {
  OperationScope operation(*this);
  p_.view.StopTimer(TimerId::CheckOtherApp);
  p_.services.PollCommandChannel();
  if (!stop_) p_.view.StartTimer(TimerId::CheckOtherApp, kCheckOtherAppMs);
}

// --- commands and hooks --------------------------------------------------------

void MainController::HandleMenuItemClick(int id) {
  last_command_ = id;
  if (id == kCmdExitWithoutSave) {
    CloseWithoutSave();
    return;
  }
  OperationScope operation(*this);
  p_.services.DispatchCommand(id);
}

void MainController::HandleAppMessage(std::int32_t token, std::int32_t value) {
  OperationScope operation(*this);
  p_.services.HandleAppMessage(forward_, token, value);
}

void MainController::HandleAppActivate() {
  p_.services.RefreshCurrentFileInfo();
  p_.services.StoreActiveFileInfo();
  if (!language_test_) return;
  p_.view.Refresh();
  if (p_.services.ReloadChangedLanguage()) {
    p_.services.ApplyInterfaceTexts();
    title_ = BuildTitle();
    p_.view.SetCaption(title_);
    p_.view.SetApplicationTitle(title_);
  }
  p_.view.SetStatusText(" ");
}

void MainController::ShowHint(std::string_view hint) {
  p_.view.SetStatusText(" " + std::string(hint));
}

void MainController::HelpRequest(int data) {
  if (data == kHelpOnLastCommand) p_.services.ShowHelp(last_command_);
}

std::string MainController::AboutText() const {
  std::string text = title_ + "\r\n\r\n" + mfr_.address;
  auto add = [&](const char* label, const std::string& value) {
    if (!value.empty()) text += "\r\n" + p_.texts.Translate(label) + " " + value;
  };
  add("Phone:", mfr_.phone);
  add("FAX:", mfr_.fax);
  add("E-mail:", mfr_.email);
  add("WWW:", mfr_.www);
  return text;
}

void MainController::ObrazokClick() {
  p_.view.MessageBox(BoxIcon::Information, p_.texts.Translate("About"), AboutText(),
                     BoxButtons::Ok);
}

void MainController::CloseWithoutSave() {
  close_mode_ = CloseMode::WithoutSave;
  p_.view.Close();
}

void MainController::CloseWithSave() {
  close_mode_ = CloseMode::WithSave;
  p_.view.Close();
}

void MainController::CloseWithoutQuestions() {
  no_questions_ = true;
  p_.view.Close();
}

void MainController::EndOperation() {
  if (--busy_depth_ > 0 || !close_pending_) return;
  close_pending_ = false;
  if (!stop_) p_.view.Close();
}

void MainController::Notice(BoxIcon icon, std::string_view caption, const std::string& text) {
  if (no_questions_)
    p_.log.LogLine(text);
  else
    p_.view.MessageBox(icon, caption, text, BoxButtons::Ok);
}

void MainController::RefreshSimPanels() {
  p_.services.RefreshSimPanels();
  RefreshAddressInfo();
}

void MainController::RefreshAddressInfo() {
  ActiveSimulatorInfo sim;
  if (!p_.services.DescribeActiveSimulator(sim)) return;
  CurrentFileSummary file;
  p_.services.DescribeCurrentFile(file);
  const AddressDisplay d =
      ComputeAddressDisplay(sim, buffer_.CBSIZE, buffer_.CURRVIEW, file, buffer_.BUFFCHANGED);
  for (const auto& [name, text] : d.labels) p_.view.SetLabel(name, text);
  p_.view.SetBar("BuffBar", d.buff_bar);
  p_.view.SetBar("DevBar", d.dev_bar);
}

// --- close ---------------------------------------------------------------------

void MainController::SaveSettings() {
  options_.Window = p_.view.Geometry();
  const std::string config = ConfigFileName();
  bool ok = p_.services.SaveOptions(config, options_);
  // The simulator setup of a run with parameters is that run's own.
  if (ok && info_.args.empty()) ok = p_.services.SaveSimulatorConfig(config);
  if (!ok)
    Notice(BoxIcon::Error, "ZELKOR",
           p_.texts.Translate("Fatal error occured, program can not save configuration files..."));
}

bool MainController::FormCloseQuery() {
  if (busy_depth_ > 0) {
    // An operation runs under this request (its waits process events):
    // cancel it, and close once it has ended.
    close_pending_ = true;
    if (!cancel_held_) {
      cancel_held_ = true;
      p_.services.HoldCancel(true);
    }
    return false;
  }
  const bool allowed = CloseQuery();
  if (!allowed && cancel_held_) {
    // The user kept the program open: operations run again.
    cancel_held_ = false;
    p_.services.HoldCancel(false);
  }
  return allowed;
}

bool MainController::CloseQuery() {
  p_.services.WriteLanguageReport();  // Q1
  switch (close_mode_) {
    case CloseMode::WithoutSave: return true;               // Q2
    case CloseMode::WithSave: SaveSettings(); return true;  // Q3
    case CloseMode::None: break;
  }
  switch (options_.SaveOptionsOnExit) {  // Q4
    case 1: SaveSettings(); return true;
    case 2: {
      if (no_questions_) return true;  // nobody to ask: as No
      p_.dialogs.EventSound(kSoundQuestion);
      const int answer = p_.view.MessageBox(
          BoxIcon::Question, "ZELKOR",
          p_.texts.Translate("Do you wish to save current settings to program configuration file?"),
          BoxButtons::YesNoCancel);
      if (answer == kIdYes) {
        SaveSettings();
        return true;
      }
      return answer == kIdNo;
    }
    default: return true;
  }
}

void MainController::FormClose() {
  p_.view.StopTimer(TimerId::Main);                                 // X1
  const std::string statistics = p_.texts.Translate("Statistics");  // X2
  p_.log.LogLine("");
  p_.log.LogLine(statistics);
  p_.log.LogLine(std::string(statistics.size(), '-'));
  buffer_.FREEBUFFER();                                   // X3
  if (p_.marker.IsOpen() && !p_.marker.CloseAndDelete())  // X4
    Notice(BoxIcon::Information, program_name_,
           p_.texts.Translate("File ") + "\"" + RunMarkerPath() + "\"" +
               p_.texts.Translate(" can't be close."));
  stop_ = true;  // X5
  closed_ = true;
}

void MainController::FormDestroy() {
  p_.services.CloseChannels();
  p_.services.UnregisterApplication();
}

}  // namespace ks
