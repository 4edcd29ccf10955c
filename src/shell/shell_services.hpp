#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/trailer_check.hpp"
#include "common/types.hpp"
#include "settings/program_options.hpp"

namespace ks {

// What the controller keeps for forwarded command lines.
struct ForwardReceiver {
  std::int32_t last_token = 0;
  bool busy = false;     // a forwarded command line is being executed
  bool pending = false;  // another one arrived meanwhile
};

// Outcome of loading the configured language.
enum class LanguageLoad {
  Ok,
  FellBackToEnglish,  // the language message is shown, the program goes on in English
  Failed,             // the English texts could not be loaded: the program ends
};

// What the address display needs of the active logical simulator, in device
// words, and of the current file.
struct ActiveSimulatorInfo {
  std::int32_t eprom_size = 0;  // size of its EPROM type
  mixtype width = bajt;
  std::int32_t buf_start = 0, dev_start = 0, dev_end = 0;
};
struct CurrentFileSummary {
  std::string name;
  std::int32_t start = 0, end = 0, size = 0;  // buffer byte range and file size
};

// The steps of start-up, run and shutdown that belong to other subsystems.
// Each is named after the operation the main controller calls; every body
// here is the behaviour while that subsystem is not plugged in (nothing
// happens, nothing fails). The program derives from this class and overrides
// what it has.
class ShellServices {
 public:
  virtual ~ShellServices() = default;

  // --- command line
  // Fills the parameter table from the arguments on the first call; a second
  // call (refill false) re-reads the switches without refilling it.
  virtual void ParseCommandLine(bool refill) { (void)refill; }
  // The "/A" switches read at the end of initialisation.
  virtual void ReadAutoSwitches() {}
  // True when a companion switch was given, so its channel is polled.
  virtual bool CompanionSwitchGiven() { return false; }
  // A forwarded command line announced by a later start (the application
  // message with its token and value); `receiver` is the controller's
  // receiver state (last accepted token, busy and pending flags).
  virtual void HandleAppMessage(ForwardReceiver& receiver, std::int32_t token, std::int32_t value) {
    (void)receiver, (void)token, (void)value;
  }

  // --- shared registry and port driver
  // Registers in the shared registry and activates the port driver; the
  // result is the driver-active flag.
  virtual bool RegisterApplication() { return false; }
  virtual void UnregisterApplication() {}
  // Binds the port routines that read 0 and write nothing.
  virtual void UseInertPortRoutines() {}
  virtual void InitPortRoutines() {}
  virtual bool IsNtFamily() { return true; }

  // --- configuration file
  virtual bool LoadOptions(const std::string& file, ProgramOptions& options) {
    (void)file, (void)options;
    return true;
  }
  // Returns the number of failures (not reported to the user).
  virtual int ReadCommonBlock(const std::string& file) {
    (void)file;
    return 0;
  }
  // False when the file could not be written.
  virtual bool SaveOptions(const std::string& file, const ProgramOptions& options) {
    (void)file, (void)options;
    return true;
  }
  virtual bool SaveSimulatorConfig(const std::string& file) {
    (void)file;
    return true;
  }

  // --- languages
  // The English file is checked with the file trailer check (skipped in
  // language test mode) until the language files' full check is plugged in.
  virtual bool CheckLanguageFile(const std::string& path, bool test_mode) {
    if (test_mode) return std::filesystem::is_regular_file(path);
    return TrailerCheckFile(path) == kTrailerOk;
  }
  virtual void UseLanguageTestNames() {}
  // Resolves, checks and loads the configured language (falling back to
  // English where it cannot be used).
  virtual LanguageLoad LoadLanguages() { return LanguageLoad::Ok; }
  virtual void OpenLanguageReport() {}
  virtual void WriteLanguageReport() {}
  // Language test mode: reloads language file 2 when its date changed.
  virtual bool ReloadChangedLanguage() { return false; }

  // --- menus and commands
  virtual void ApplyInterfaceTexts() {}
  virtual void SelectHelpFile() {}
  virtual void BuildMenus() {}
  // Enables each "Log. sim#" item whose logical simulator is configured.
  virtual void UpdateLogSimMenuItems() {}
  // Routes a command id the controller does not handle itself.
  virtual void DispatchCommand(int id) { (void)id; }
  virtual void ShowHelp(int context) { (void)context; }

  // --- files
  virtual void CreateFileDialog() {}
  virtual void RefreshCurrentFileInfo() {}
  virtual bool DescribeCurrentFile(CurrentFileSummary& file) {
    (void)file;
    return false;
  }
  // Stores the current file information as the active simulator's (after a
  // buffer-changing command).
  virtual void StoreActiveFileInfo() {}

  // --- simulators
  virtual void OpenCommandChannel() {}
  virtual void CloseChannels() {}
  virtual void PollCommandChannel() {}
  // Detects the simulators and applies the start-up switches or the saved
  // setup; with nothing found the program goes on in demo mode.
  virtual void ScanForSimulators() {}
  virtual void RefreshSimPanels() {}
  // False when no logical simulator is active.
  virtual bool DescribeActiveSimulator(ActiveSimulatorInfo& info) {
    (void)info;
    return false;
  }

  // --- long operations
  // On: the running download, load, save or scan is cancelled the way the
  // progress window's Cancel does, and so is every one that starts until it
  // is switched off again (the program is closing). Off: the close was
  // refused, operations run again.
  virtual void HoldCancel(bool on) { (void)on; }

  // --- system
  virtual std::string ProcessorText() { return {}; }
  virtual std::string SystemText() { return {}; }
};

}  // namespace ks
