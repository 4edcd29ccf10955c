#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/startup_switches.hpp"

namespace ks {

class LptPorts;

// Help file language variants "/H" chooses between.
enum class HelpVariant { E, S, SK, SL };

// The program's command line: the parameter table and the switches read from
// it. Switch names are compared without regard to case; values arrive
// upper-cased, except the file name of "/FILE", which is taken as written
// (paths are case-sensitive here).
class CommandLine {
 public:
  // As many as the argument channel carries to a running program, so that a
  // line runs alike on a start of its own and forwarded.
  static constexpr int kMaxParams = 30;
  static constexpr std::size_t kParamMax = 200;
  static constexpr std::size_t kMaxExtraLpt = 15;

  explicit CommandLine(std::vector<std::string> args) : args_(std::move(args)) {}

  // Parameters 1..30, upper-cased; empty beyond SavedParamCount. A command
  // line with more, or with a longer one, is refused before it gets here
  // (argument_channel::DoesNotFit).
  std::array<std::string, kMaxParams> ParamTable;
  int SavedParamCount = 0;
  StartupSwitches Switches;
  bool LanguageTestMode = false;
  std::vector<std::uint16_t> ExtraLptAddresses;  // "/A"

  // The configuration's special port address, the initial value of the
  // switch record's field.
  void SetConfiguredSpecialAddress(std::int32_t address) { configured_special_ = address; }
  // "/DISABLE_LPT_DETECT" also sets the port layer's option.
  void SetPortLayer(LptPorts* ports) { ports_ = ports; }

  // Fills the table on the first call, then recomputes Switches.
  void ParseCommandLine();
  // Language test mode: any parameter beginning with "/IGNORELNGCRC".
  bool FindIgnoreLanguageCrc();
  // The "/A" switches: extra parallel base addresses for detection.
  void ReadAutoSwitches();
  // The help variant of the first "/H" switch, or `configured`.
  HelpVariant HelpFileVariant(HelpVariant configured) const;
  // True when the program was started with parameters.
  bool HasParameters() const { return !args_.empty(); }
  // True when a parameter asks for more than the companion's poll: the
  // companion tag ("/ZELKOR…"), "nosplash" and a first "IGNORE_ZELKOR" leave
  // the saved simulator setup in place, as a start without parameters does.
  bool HasSetupSwitches() const;
  const std::vector<std::string>& Arguments() const { return args_; }

 private:
  void FillTable();
  // The parameter as written (for "/FILE"), not cut.
  const std::string& Raw(int i) const { return raw_[static_cast<std::size_t>(i)]; }

  std::vector<std::string> args_;
  std::array<std::string, kMaxParams> raw_;
  std::int32_t configured_special_ = 0;
  LptPorts* ports_ = nullptr;
};

// "BEGINRUN.REC": written into `program_dir` when the first parameter that
// starts with "/B" exists (cut to ten characters, upper-cased). Returns true
// when the file was written; failures are silent otherwise.
// Language test mode: any parameter beginning with "/IGNORELNGCRC".
bool HasIgnoreLanguageCrc(const std::vector<std::string>& args);

bool WriteBeginRunRecord(const std::vector<std::string>& args, const std::string& program_path);

}  // namespace ks
