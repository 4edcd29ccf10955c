#pragma once

// The record of the start-up switches, shared by the command line that fills
// it and the detection that applies it, and the number forms switch values
// are written in.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ks {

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

// A number written in hexadecimal digits only (no prefix), up to 8 digits;
// false for anything else, including an empty text.
bool ParseSwitchHex(std::string_view text, std::int32_t& out);
// A decimal number with an optional sign within 32 bits; false otherwise.
bool ParseSwitchDecimal(std::string_view text, std::int32_t& out);

}  // namespace ks
