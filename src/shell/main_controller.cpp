#include "shell/main_controller.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "common/exit_codes.hpp"
#include "common/strings.hpp"
#include "common/trailer_check.hpp"
#include "common/version.hpp"
#include "common/wait.hpp"
#include "shell/address_info.hpp"
#include "shell/command_line.hpp"

namespace ks {
namespace {

constexpr std::uint32_t kSplashMinimumMs = 2000;
constexpr int kMainTimerMs = 200;
constexpr int kCheckOtherAppMs = 100;
constexpr std::int32_t kOffScreenLimit = 6000;
constexpr std::int32_t kOnScreenPosition = 51;

}  // namespace

MainController::MainController(ShellParts parts, ProgramState& state, StartupInfo info)
    : p_(parts), state_(state), info_(std::move(info)) {
  // Until the configuration is read the window stands at 58, 58.
  state_.options.Window.Left = state_.options.Window.Top = 58;
}

std::string MainController::InDir(std::string_view name) const {
  if (state_.identity.program_dir.empty()) return std::string(name);
  return (std::filesystem::path(state_.identity.program_dir) / std::string(name)).string();
}

std::string MainController::RunMarkerPath() const {
  const std::string& dir = !info_.temp_dir.empty() && info_.temp_dir.size() <= 256
                               ? info_.temp_dir
                               : state_.identity.program_dir;
  return (std::filesystem::path(dir) / kRunMarkerName).string();
}

void MainController::Terminate() {
  stop_ = true;
  p_.view.Terminate();
}

// --- FormCreate ---------------------------------------------------------------

void MainController::FormCreate() {
  // A fresh state; a start that the framework already ended stays stopped.
  stop_ = info_.terminated;
  state_.close_mode = CloseMode::None;

  // The manufacturer information. Without it there is nothing to show.
  mfr_result_ = ReadManufacturerInfo(InDir("sim.mfr"), ProgramVersion, state_.identity.maker);
  if (mfr_result_ != kMfrOk) {
    p_.view.MessageBox(
        BoxIcon::Error, state_.identity.program_name,
        FormatText(p_.texts.Translate("Manufacturer information file \"sim.mfr\" is missing or "
                                      "corrupted (error %s).\\nReinstall KESTRO software pack."),
                   std::to_string(mfr_result_)),
        BoxButtons::Ok);
    Terminate();
    return;
  }

  // Language test mode, from the command line.
  language_test_ = HasIgnoreLanguageCrc(info_.args);

  // The icon, only when it passes the trailer check.
  if (!state_.identity.maker.icon.empty() &&
      TrailerCheckFile(InDir(state_.identity.maker.icon)) == kTrailerOk)
    p_.view.LoadIcon(InDir(state_.identity.maker.icon));

  // The logo likewise; otherwise hidden.
  if (!state_.identity.maker.logo.empty() &&
      TrailerCheckFile(InDir(state_.identity.maker.logo)) == kTrailerOk) {
    if (!p_.view.LoadLogo(InDir(state_.identity.maker.logo))) p_.view.ShowLogo(false);
  } else {
    p_.view.ShowLogo(false);
  }
  // The fallback logo, without a check.
  if (!p_.view.LogoVisible()) p_.view.ShowLogo(p_.view.LoadLogo(InDir("tamrik.bmp")));

  // The command line, the registry entry and the port driver; without the
  // driver the port routines read 0 and write nothing, and the registry
  // entry goes again. The switches are read once more once the ports are
  // known.
  p_.roles.command_line.ParseCommandLine(true);
  state_.driver_active = p_.roles.port_driver.RegisterApplication();
  // Beside programs whose registry this one cannot join, a download could
  // use a port one of them holds: the program does not start.
  if (const std::string refusal = p_.roles.port_driver.StartRefusal(); !refusal.empty()) {
    p_.view.MessageBox(BoxIcon::Error, state_.identity.program_name, refusal, BoxButtons::Ok);
    Terminate();
    return;
  }
  if (!state_.driver_active && p_.roles.port_driver.IsNtFamily()) {
    p_.roles.port_driver.UseInertPortRoutines();
    p_.roles.port_driver.UnregisterApplication();
  }
  p_.roles.port_driver.InitPortRoutines();
  p_.roles.command_line.ParseCommandLine(false);

  // No close mode chosen yet; the logo's size limits.
  state_.close_mode = CloseMode::None;
  p_.view.SetLogoLimits(79, 35);
}

void MainController::FormShow() {
  if (!stop_) InicializujProgram();
}

// --- InicializujProgram --------------------------------------------------------

void MainController::InicializujProgram() {
  // The splash wait processes events: a close request waits for the end.
  OperationScope operation(*this);
  // Off screen while initialising.
  p_.view.SetGeometry({8000, 7000, 800, 600});
  InitialiseSteps();
  if (splash_open_) {
    p_.view.CloseSplash();
    splash_open_ = false;
  }
  // Whatever happened, the saved geometry comes back, on screen.
  WindowGeometry g = state_.options.Window;
  if (g.Left > kOffScreenLimit) g.Left = kOnScreenPosition;
  if (g.Top > kOffScreenLimit) g.Top = kOnScreenPosition;
  g.Width = std::max(g.Width, min_width_);
  g.Height = std::max(g.Height, min_height_);
  p_.view.SetGeometry(g);
}

bool MainController::InitialiseSteps() {
  // The splash window, unless the first parameter is exactly "nosplash".
  if (info_.args.empty() || info_.args[0] != "nosplash") {
    const std::string picture =
        state_.identity.maker.splash.empty() ? std::string() : InDir(state_.identity.maker.splash);
    if (!picture.empty() && TrailerCheckFile(picture) == kTrailerOk &&
        p_.view.ShowSplash(state_.identity.title, picture)) {
      splash_open_ = true;
      splash_shown_at_ = p_.clock.Ticks();
    }
  }

  // The configuration, then the buffer.
  const std::string& config = state_.identity.config_file;
  p_.roles.config.LoadOptions(config, state_.options);
  if (std::filesystem::exists(config)) p_.roles.config.ReadCommonBlock(config);
  if (!state_.buffer.INITBUFFER(state_.identity.program_name)) {
    Terminate();
    return false;
  }

  // Languages: the English file must pass its check; the configured
  // language is loaded, falling back to English where it cannot be used.
  if (language_test_) p_.roles.languages.UseLanguageTestNames();
  const std::string english = InDir(language_test_ ? "siml_en.tst" : "siml_en.msg");
  const std::string language_missing = p_.texts.Translate(
      "Language file is missing or corrupted!\\nReinstall KESTRO software pack.");
  if (!p_.roles.languages.CheckLanguageFile(english, language_test_)) {
    p_.view.MessageBox(BoxIcon::Error, state_.identity.program_name, language_missing,
                       BoxButtons::Ok);
    Terminate();
    return false;
  }
  switch (p_.roles.languages.LoadLanguages()) {
    case LanguageLoad::Ok: break;
    case LanguageLoad::FellBackToEnglish:
      p_.view.MessageBox(BoxIcon::Error, state_.identity.program_name,
                         p_.texts.Translate("Language settings are incorrect or required language "
                                            "files missing!\\nProgram will start with English "
                                            "user interface."),
                         BoxButtons::Ok);
      break;
    case LanguageLoad::Failed:
      p_.view.MessageBox(BoxIcon::Error, state_.identity.program_name, language_missing,
                         BoxButtons::Ok);
      Terminate();
      return false;
  }

  // Interface texts, language report, help file, menus; the window stays
  // disabled until the deferred start is done.
  p_.roles.menus.ApplyInterfaceTexts();
  p_.roles.languages.OpenLanguageReport();
  p_.roles.menus.SelectHelpFile();
  p_.roles.menus.BuildMenus();
  p_.view.EnableWindow(false);

  // The title.
  state_.identity.title = BuildTitle();
  p_.view.SetCaption(state_.identity.title);
  p_.view.SetApplicationTitle(state_.identity.title);

  // Size limits, wider with large fonts.
  int columns = 247 + 179 + 220;
  min_height_ = 468;
  if (p_.view.TextWidth("WW") > 24) {
    columns = 302 + 216 + 246;
    min_height_ += 110;
  }
  min_width_ = columns + 4 * 6;
  const ScreenSize screen = p_.view.Screen();
  p_.view.SetSizeLimits(min_width_, min_height_, screen.width, screen.height);

  // File dialog, "/A" switches, splash closed after its minimum time,
  // then the deferred start on the first timer tick.
  p_.roles.files.CreateFileDialog();
  p_.roles.command_line.ReadAutoSwitches();
  if (splash_open_) {
    const std::uint32_t shown = TicksSince(splash_shown_at_, p_.clock.Ticks());
    if (shown < kSplashMinimumMs && !info_.quick_start)
      WaitMs(p_.clock, p_.pump, kSplashMinimumMs - shown);
    p_.view.CloseSplash();
    splash_open_ = false;
  }
  deferred_pending_ = true;
  p_.view.StartTimer(TimerId::Main, kMainTimerMs);
  return true;
}

std::string MainController::BuildTitle() const {
  return state_.identity.program_name + " - " +
         FormatText(p_.texts.Translate("universal control program for %s simulators."),
                    state_.identity.maker.id) +
         " " + ProgramVersion;
}

// --- deferred start ------------------------------------------------------------

void MainController::HandleTimer() {
  if (stop_) return;  // a tick that was already queued when the window closed
  // The run marker, on every tick until it exists.
  if (!p_.marker.IsOpen()) {
    const std::string path = RunMarkerPath();
    if (!p_.marker.Create(path))
      p_.view.MessageBox(BoxIcon::Information, state_.identity.program_name,
                         p_.texts.Translate("Can't create file ") + "\"" + path + "\"",
                         BoxButtons::Ok);
  }
  // Only the first tick goes on to the deferred start.
  if (!deferred_pending_) return;
  // The scan, and the load and download of the start-up switches, run here.
  OperationScope operation(*this);
  deferred_pending_ = false;
  p_.view.StopTimer(TimerId::Main);
  p_.view.EnableWindow(false);

  // The welcome block, and a note when the port driver is not active.
  LogWelcome();
  if (!state_.driver_active) {
    p_.log.LogLine(p_.texts.Translate("Note: KESTRO LPT port driver is not active."));
    p_.log.LogLine("");
  }
  // Companion channel, simulator scan, and the companion poll timer when
  // a companion switch was given.
  p_.roles.companion.OpenCommandChannel();
  p_.roles.simulators.ScanForSimulators();
  if (p_.roles.command_line.CompanionSwitchGiven())
    p_.view.StartTimer(TimerId::CheckOtherApp, kCheckOtherAppMs);

  // Ready: the window enabled, panels and menu items brought up to date.
  p_.view.EnableWindow(true);
  busy_ = false;
  state_.ready = true;
  RefreshSimPanels();
  FitFirstStartWindow();
  p_.roles.menus.UpdateLogSimMenuItems();
  p_.view.Refresh();
  // Application hooks (hints, help, activation) once everything is ready.
  p_.view.InstallApplicationHooks();
}

void MainController::FitFirstStartWindow() {
  // The first start opens high enough to show two simulators (one when only
  // one is configured), as far as the screen allows; a saved height stays.
  if (state_.options.WindowSaved) return;
  WindowGeometry g = p_.view.Geometry();
  const int fit = std::min(p_.view.HeightShowingPanels(2), p_.view.Screen().height - g.Top);
  if (fit <= g.Height) return;
  g.Height = fit;
  p_.view.SetGeometry(g);
}

void MainController::LogWelcome() {
  const std::string rule(50, '=');
  const std::tm now = p_.wall.Now();
  p_.log.LogLine(
      "Welcome to Tamrik simulators control program " + state_.identity.program_name + ".", false,
      true);
  p_.log.LogLine(std::string("Version ... ") + ProgramVersion);
  p_.log.LogLine(rule, false, true);
  p_.log.LogLine(FormatText(p_.texts.Translate("Today is %s, %s."), DateText(now), TimeText(now)));
  p_.log.LogLine(p_.roles.system.ProcessorText());
  p_.log.LogLine(
      FormatText(p_.texts.Translate("Operating system: %s."), p_.roles.system.SystemText()));
  p_.log.LogLine(rule, false, true);
}

void MainController::CheckOtherAppTimer() {
  // While an operation runs (a dialog is open, a download pumps messages)
  // the companion's command waits in its slot for the next tick: it must not
  // change what the operation works on.
  if (Busy()) return;
  OperationScope operation(*this);
  p_.view.StopTimer(TimerId::CheckOtherApp);
  p_.roles.companion.PollCommandChannel();
  if (!stop_) p_.view.StartTimer(TimerId::CheckOtherApp, kCheckOtherAppMs);
}

// --- commands and hooks --------------------------------------------------------

bool MainController::HandlesCommand(int id) {
  return id == kCmdExitWithoutSave || id == kCmdExitWithSave || id == kCmdSaveOptions;
}

void MainController::HandleMenuItemClick(int id) {
  last_command_ = id;
  // The close commands are the controller's own; they run outside an
  // operation so that the close is not held back as if one were running.
  if (id == kCmdExitWithoutSave) {
    CloseWithoutSave();
    return;
  }
  if (id == kCmdExitWithSave) {
    CloseWithSave();
    return;
  }
  OperationScope operation(*this);
  if (id == kCmdSaveOptions) {
    SaveSettings();
    return;
  }
  const CommandRoute route = p_.roles.commands.DispatchCommand(id);
  // A shell command may have changed what the window shows; the View
  // command only sets its marks.
  if (route == CommandRoute::Shell && !stop_ && id != kCmdView) p_.view.Refresh();
}

int MainController::HandleAppMessage(std::int32_t token, std::int32_t value) {
  // A line that arrives while another forwarded line runs keeps the rule of
  // the one receiver (only noted); under any other operation, or before the
  // program is ready, it waits, so that no load changes the buffer under an
  // open dialog.
  if (state_.ready && !close_requested_ && (!Busy() || forward_.busy)) {
    OperationScope operation(*this);
    return p_.roles.companion.HandleAppMessage(forward_, token, value);
  }
  std::vector<std::string> params;
  const int taken = p_.roles.companion.TakeForwarded(forward_, token, value, params);
  if (taken != kExitOk || value == 0) return taken;
  deferred_.push_back({token, std::move(params), p_.clock.Ticks()});
  return kForwardDeferred;
}

void MainController::RunDeferredForwards(const ForwardReport& report) {
  // A close asked for meanwhile wins: the lines that wait are not run, and
  // their senders learn so when the program has ended.
  while (!deferred_.empty() && state_.ready && !stop_ && !Busy() && !close_requested_) {
    DeferredForward d = std::move(deferred_.front());
    deferred_.pop_front();
    if (TicksSince(d.since, p_.clock.Ticks()) >= kForwardWaitMs) {
      p_.log.LogLine(
          p_.texts.Translate("A forwarded command line waited too long and was dropped."));
      report(d.token, kForwardNotRun);
      continue;
    }
    OperationScope operation(*this);
    report(d.token, p_.roles.companion.RunForwarded(forward_, d.params));
  }
}

void MainController::HandleAppActivate() {
  p_.roles.files.RefreshCurrentFileInfo();
  p_.roles.files.StoreActiveFileInfo();
  if (!language_test_) return;
  p_.view.Refresh();
  if (p_.roles.languages.ReloadChangedLanguage()) {
    p_.roles.menus.ApplyInterfaceTexts();
    state_.identity.title = BuildTitle();
    p_.view.SetCaption(state_.identity.title);
    p_.view.SetApplicationTitle(state_.identity.title);
  }
  p_.view.SetStatusText(" ");
}

void MainController::ShowHint(std::string_view hint) {
  p_.view.SetStatusText(" " + std::string(hint));
}

void MainController::HelpRequest(int data) {
  // 99999 stands for the help of the last dispatched command.
  p_.roles.menus.ShowHelp(data == kHelpOnLastCommand ? last_command_ : data);
}

std::string MainController::AboutText() const {
  return ks::AboutText(state_.identity, p_.texts);
}

void MainController::ObrazokClick() {
  // The about box of the menus' command; a plain box when no handler takes it.
  if (p_.roles.commands.DispatchCommand(kCmdAbout) != CommandRoute::None) return;
  p_.view.MessageBox(BoxIcon::Information, p_.texts.Translate("About"), AboutText(),
                     BoxButtons::Ok);
}

void MainController::CloseWithoutSave() {
  RequestClose(state_, p_.view, CloseMode::WithoutSave);
}

void MainController::CloseWithSave() {
  RequestClose(state_, p_.view, CloseMode::WithSave);
}

void MainController::CloseWithoutQuestions() {
  no_questions_ = true;
  close_requested_ = true;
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
  p_.roles.simulators.RefreshSimPanels();
  RefreshAddressInfo();
}

void MainController::RefreshAddressInfo() {
  ActiveSimulatorInfo sim;
  if (!p_.roles.simulators.DescribeActiveSimulator(sim)) return;
  CurrentFileSummary file;
  p_.roles.files.DescribeCurrentFile(file);
  ShowAddressInfo(p_.view, sim, file, state_.buffer);
}

// --- close ---------------------------------------------------------------------

void MainController::SaveSettings() {
  state_.options.Window = p_.view.Geometry();
  const std::string& config = state_.identity.config_file;
  bool ok = p_.roles.config.SaveOptions(config, state_.options);
  // The simulator setup of a run with parameters is that run's own.
  if (ok && info_.args.empty()) ok = p_.roles.config.SaveSimulatorConfig(config);
  if (!ok)
    Notice(BoxIcon::Error, "ZELKOR",
           p_.texts.Translate("Fatal error occured, program can not save configuration files..."));
}

bool MainController::FormCloseQuery() {
  if (busy_depth_ > 0) {
    // An operation runs under this request (its waits process events):
    // cancel it, and close once it has ended.
    close_pending_ = true;
    close_requested_ = true;
    if (!cancel_held_) {
      cancel_held_ = true;
      p_.roles.cancel.HoldCancel(true);
    }
    return false;
  }
  const bool allowed = CloseQuery();
  if (!allowed) close_requested_ = false;
  if (!allowed && cancel_held_) {
    // The user kept the program open: operations run again.
    cancel_held_ = false;
    p_.roles.cancel.HoldCancel(false);
  }
  return allowed;
}

bool MainController::CloseQuery() {
  p_.roles.languages.WriteLanguageReport();
  switch (state_.close_mode) {
    // A close chosen by command decides on its own.
    case CloseMode::WithoutSave: return true;
    case CloseMode::WithSave: SaveSettings(); return true;
    case CloseMode::None: break;
  }
  // Otherwise the save-on-exit option: 1 saves, 2 asks, anything else closes.
  switch (state_.options.SaveOptionsOnExit) {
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
  p_.view.StopTimer(TimerId::Main);
  // The statistics heading closes the log.
  const std::string statistics = p_.texts.Translate("Statistics");
  p_.log.LogLine("");
  p_.log.LogLine(statistics);
  p_.log.LogLine(std::string(statistics.size(), '-'));
  state_.buffer.FREEBUFFER();
  // The run marker goes; a failure is reported, the close goes on.
  if (p_.marker.IsOpen() && !p_.marker.CloseAndDelete())
    Notice(BoxIcon::Information, state_.identity.program_name,
           p_.texts.Translate("File ") + "\"" + RunMarkerPath() + "\"" +
               p_.texts.Translate(" can't be close."));
  stop_ = true;
  closed_ = true;
}

void MainController::FormDestroy() {
  p_.roles.companion.CloseChannels();
  p_.roles.port_driver.UnregisterApplication();
}

}  // namespace ks
