#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ks {

class LptPorts;

// What the start-up switches asked for; recomputed by every parse.
struct StartupSwitches {
  static constexpr std::size_t kMaxPorts = 15;
  static constexpr std::size_t kMaxFileName = 4096;  // a whole Linux path

  std::vector<std::string> ComPorts;  // "COM1", "COM12" ...
  std::vector<std::string> LptPorts;  // "LPT1" ...
  int PortSwitchCount = 0;
  std::int32_t ExcludedLpt = -1;
  bool SpecialGiven = false;
  std::int32_t SpecialAddress = 0;  // the configured value unless "/SPEC_" says otherwise
  bool ScanTvaLpt = false;
  bool ScanTvbLpt = false;
  bool ScanTvbCom = false;
  std::int32_t SizeIndex = -1;    // size-order position of the EPROM type
  std::int32_t ResetBefore = -1;  // 1 on, 2 off, 3 don't care
  std::int32_t ResetAfter = -1;
  std::int32_t ResetState = -1;  // 1 on, 0 off
  bool Download = false;
  bool NoClose = false;
  bool Minimize = false;
  std::string FileName;       // as written on the command line
  std::int32_t DevStart = 0;  // values <= 0 are not applied
  std::int32_t DevEnd = 0;
  std::int32_t BufStart = 0;
  std::string CompanionTag;
  bool NoLptDetect = false;

  bool AllScanKinds() const { return ScanTvaLpt && ScanTvbLpt && ScanTvbCom; }
};

// Help file language variants "/H" chooses between.
enum class HelpVariant { E, S, SK, SL };

// The program's command line: the parameter table and the switches read from
// it. Switch names are compared without regard to case; values arrive
// upper-cased, except the file name of "/FILE", which is taken as written
// (paths are case-sensitive here).
class CommandLine {
 public:
  static constexpr int kMaxParams = 20;
  static constexpr std::size_t kParamMax = 200;
  static constexpr std::size_t kMaxExtraLpt = 15;

  explicit CommandLine(std::vector<std::string> args) : args_(std::move(args)) {}

  // Parameters 1..20, upper-cased and cut to 200 characters; empty beyond
  // SavedParamCount.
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

// ASCII upper case (switch names are ASCII; other bytes stay as they are).
// A number written in hexadecimal digits only (no prefix), up to 8 digits;
// false for anything else, including an empty text.
bool ParseSwitchHex(std::string_view text, std::int32_t& out);
// A decimal number with an optional sign within 32 bits; false otherwise.
bool ParseSwitchDecimal(std::string_view text, std::int32_t& out);

// "BEGINRUN.REC": written into `program_dir` when the first parameter that
// starts with "/B" exists (cut to ten characters, upper-cased). Returns true
// when the file was written; failures are silent otherwise.
// Language test mode: any parameter beginning with "/IGNORELNGCRC".
bool HasIgnoreLanguageCrc(const std::vector<std::string>& args);

bool WriteBeginRunRecord(const std::vector<std::string>& args, const std::string& program_path);

}  // namespace ks
