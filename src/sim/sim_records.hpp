#pragma once

#include <array>
#include <cassert>
#include <cstdint>
#include <string>

#include "common/types.hpp"

namespace ks {

// Four entries numbered 1..4, as physical and logical simulators (and the
// slots of a logical simulator) are numbered everywhere in the program.
// Number 0 means "none" and is never a valid index.
template <typename T>
struct Table1to4 {
  std::array<T, 4> items{};

  T& operator[](int n) {
    assert(n >= 1 && n <= 4);
    return items[static_cast<std::size_t>(n - 1)];
  }
  const T& operator[](int n) const {
    assert(n >= 1 && n <= 4);
    return items[static_cast<std::size_t>(n - 1)];
  }
  auto begin() { return items.begin(); }
  auto end() { return items.end(); }
  auto begin() const { return items.begin(); }
  auto end() const { return items.end(); }
  bool operator==(const Table1to4&) const = default;
};

// Physical simulator models.
inline constexpr std::uint8_t kModelSecondGen = 1;  // TORVAN-B / TORVAN-BL, label "B(L) "
inline constexpr std::uint8_t kModelFirstGen = 3;   // TORVAN-A, label "A "

// Port kinds.
inline constexpr std::uint8_t kPortLpt = 0;
inline constexpr std::uint8_t kPortCom = 1;

// Where a physical simulator is connected.
struct p_desc_type {
  std::uint8_t Kind = kPortLpt;
  std::uint16_t LptAddress = 0x268;  // LPT base address; for COM its place in the port list
  std::uint32_t BaudRate = 0;        // 57600 ("N") or 115200 ("E") for a serial unit
  char Parity = 0;
  std::string Name = "Demo";  // "LPT1", "COM1", "Demo" ...
  bool operator==(const p_desc_type&) const = default;
};

// One physical simulator slot.
struct presenttype {
  bool Present = false;
  std::uint8_t LogicalSim = 0;  // 1..4, 0 = unassigned
  std::uint8_t Channel = 1;     // channel on the parallel port, 1 or 2
  std::uint8_t Model = kModelSecondGen;
  p_desc_type Port;
  std::int32_t MemorySize = 524288;
  std::int32_t ConfigIndex = 0;  // slot 1 only: chosen allowed configuration
};

using fsimtype = Table1to4<presenttype>;

// One logical simulator: one emulated EPROM made of 1, 2 or 4 units.
struct logsimtype {
  bool Complete = false;
  mixtype Width = bajt;
  std::uint8_t EpromType = 8;  // catalogue code, 27040
  bool Is27100 = false;
  lhtype OELevel = lowl;
  lhtype CELevel = lowl;
  std::uint8_t PinCount = 32;
  Table1to4<std::uint8_t> Slots;  // physical simulator numbers; slot 1 = most significant lane
  std::int32_t BufStart = 0;      // device words
  bool ResetOn = false;
  bool ResetBeforeEnabled = true;
  bool ResetBeforeOn = true;
  bool ResetAfterEnabled = true;
  bool ResetAfterOn = false;
  std::int32_t ResetDelay = 100;  // ms after each reset switch
  std::string FileName;
  std::int32_t BufSize = 0;  // device words
  std::int32_t DevStart = 0;
  std::int32_t DevEnd = 0x7FFFF;
  bool operator==(const logsimtype&) const = default;
};

using lsimtable = Table1to4<logsimtype>;

// The program-wide simulator records, owned by the main controller.
struct SimulatorState {
  fsimtype FSim;
  lsimtable LSim;
  std::uint8_t ActiveLSim = 0;  // 0 = none
  bool DemoMode = false;

  // Every physical and logical slot back to its default record.
  void ResetRecords();
  // A logical simulator (1..4) is active.
  bool Active() const { return ActiveLSim >= 1 && ActiveLSim <= 4; }
};

// The delays a logical simulator may wait after a reset switch, in ms.
inline constexpr std::array<std::int32_t, 8> kResetDelays{1, 10, 100, 500, 1000, 2000, 5000, 10000};
bool IsResetDelay(std::int32_t ms);

// --- pure operations
bool SameFSim(const presenttype& a, const presenttype& b);  // ignores ConfigIndex
bool SameFSimTable(const fsimtype& a, const fsimtype& b);
int CountPresent(const fsimtype& table);
const char* YesNo(bool value);  // "Y" / "N"
int UnitsPerWidth(mixtype width);

// Three-state reset choice: 0 "On", 1 "Off", 2 "Don't Care".
int EncodeResetChoice(bool enabled, bool on);
void DecodeResetChoice(int choice, bool& enabled, bool& on);

// Sets the EPROM type and the fields that follow from it (Is27100, PinCount).
void SetEpromType(logsimtype& lsim, std::uint8_t code);

// Complete := the number of filled slots equals the units per width.
void UpdateComplete(logsimtype& lsim);

// True when the logical simulator has units and all of them are first
// generation (their chip-select levels are fixed to low).
bool HasFirstGenUnits(const logsimtype& lsim, const fsimtype& fsim);

// Makes the EPROM type and the device window fit the memory of the units:
// a type larger than BufSize is replaced by the largest type that fits (the
// result is then true), DevEnd is cut to the type's size and a window shorter
// than 64 words starts at 0. With `first_gen_units` the chip-select levels
// become low.
bool FitEprom(logsimtype& lsim, bool first_gen_units = false);

// Keeps the address window where a download can take it: BufStart in
// 0 .. BufSize - DevSize (0 when the EPROM is larger than the buffer or its
// type unknown), DevStart in 0 .. DevSize - 64, DevEnd in 0 .. DevSize - 1
// and never below DevStart (DevSize = the EPROM type's size in device
// words). True when a value had to change. Every value that comes from
// outside (start-up switches, the configuration file) goes through this
// before a download can use it.
bool FitAddressWindow(logsimtype& lsim);

// Byte lanes. A logical simulator of width w keeps w bytes per device word;
// lane 0 is the least significant byte. The unit in slot s (1..w) serves lane
// w - s.
int LaneOfSlot(mixtype width, int slot);
// Buffer byte address of device word `word` on `lane`: w * (BufStart + word)
// + lane. (A first-generation transfer adds BufStart without the factor w;
// that is the transfer's own rule.)
std::int64_t LaneBufferAddress(const logsimtype& lsim, std::int64_t word, int lane);
// Physical simulator number serving `lane` (0 when none).
int UnitOfLane(const logsimtype& lsim, int lane);

}  // namespace ks
