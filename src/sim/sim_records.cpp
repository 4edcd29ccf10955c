/*
 * Operations on the physical and logical simulator records: resetting, comparing, encoding the
 * three-state reset choice, and fitting a logical simulator's EPROM type and address window to its
 * buffer. FitEprom and FitAddressWindow change a record in place and report whether anything
 * changed. The lane functions map slots and device words to byte positions in the buffer.
 */
#include "sim/sim_records.hpp"

#include <algorithm>

#include "sim/eprom_catalogue.hpp"

namespace ks {

void SimulatorState::ResetRecords() {
  for (presenttype& p : FSim) p = presenttype{};
  for (logsimtype& l : LSim) l = logsimtype{};
}

bool IsResetDelay(std::int32_t ms) {
  return std::find(kResetDelays.begin(), kResetDelays.end(), ms) != kResetDelays.end();
}

bool SameFSim(const presenttype& a, const presenttype& b) {
  return a.Present == b.Present && a.LogicalSim == b.LogicalSim && a.Channel == b.Channel &&
         a.Model == b.Model && a.Port == b.Port && a.MemorySize == b.MemorySize;
}

bool SameFSimTable(const fsimtype& a, const fsimtype& b) {
  for (int n = 1; n <= 4; ++n)
    if (!SameFSim(a[n], b[n])) return false;
  return true;
}

int CountPresent(const fsimtype& table) {
  return static_cast<int>(
      std::count_if(table.begin(), table.end(), [](const presenttype& p) { return p.Present; }));
}

const char* YesNo(bool value) {
  return value ? "Y" : "N";
}

int UnitsPerWidth(mixtype width) {
  return BytesPerWord(width);
}

// A disabled choice is 2 whatever `on` holds.
int EncodeResetChoice(bool enabled, bool on) {
  if (!enabled) return 2;
  return on ? 0 : 1;
}

// Any value other than 0 or 1 disables the reset; `on` is then left as it was.
void DecodeResetChoice(int choice, bool& enabled, bool& on) {
  switch (choice) {
    case 0:
      enabled = true;
      on = true;
      break;
    case 1:
      enabled = true;
      on = false;
      break;
    default: enabled = false; break;
  }
}

// Call this whenever EpromType changes, so Is27100 and PinCount stay in step with the code.
void SetEpromType(logsimtype& lsim, std::uint8_t code) {
  lsim.EpromType = code;
  lsim.Is27100 = EpromIs27100(code);
  lsim.PinCount = EpromPins(code);
}

void UpdateComplete(logsimtype& lsim) {
  const int units = UnitsPerWidth(lsim.Width);
  int filled = 0;
  for (int s = 1; s <= 4; ++s)
    if (lsim.Slots[s] != 0) ++filled;
  lsim.Complete = filled == units;
}

bool HasFirstGenUnits(const logsimtype& lsim, const fsimtype& fsim) {
  bool any = false;
  for (int s = 1; s <= 4; ++s) {
    const int unit = lsim.Slots[s];
    // Out-of-range slot numbers are skipped; with no valid unit at all the result is false.
    if (unit < 1 || unit > 4) continue;
    if (fsim[unit].Model != kModelFirstGen) return false;
    any = true;
  }
  return any;
}

bool FitEprom(logsimtype& lsim, bool first_gen_units) {
  bool changed = false;
  // An unknown code never fits: it is replaced like a type that is too large.
  if (!ValidEpromCode(lsim.EpromType) || EpromSize(lsim.EpromType) > lsim.BufSize) {
    // Catalogue positions are scanned from the last down and the first type that fits is taken;
    // when none fits, the type stays and `changed` stays false.
    for (int p = kEpromTypeCount - 1; p >= 0; --p) {
      const int code = PositionToType(p);
      if (EpromSize(code) <= lsim.BufSize) {
        SetEpromType(lsim, static_cast<std::uint8_t>(code));
        changed = true;
        break;
      }
    }
  }
  if (ValidEpromCode(lsim.EpromType)) {
    const std::int32_t size = EpromSize(lsim.EpromType);
    // Only a DevEnd past the type's end is cut, and DevStart then restarts at 0; e.g. size 0x20000
    // makes DevEnd 0x1FFFF.
    if (size - 1 < lsim.DevEnd) {
      lsim.DevEnd = size - 1;
      lsim.DevStart = 0;
    }
  }
  // Widened so DevEnd - 63 cannot overflow. DevStart 0x7FFD0 with DevEnd 0x7FFFF exceeds 0x7FFC0,
  // so DevStart becomes 0.
  if (static_cast<std::int64_t>(lsim.DevStart) > static_cast<std::int64_t>(lsim.DevEnd) - 63)
    lsim.DevStart = 0;
  if (first_gen_units) {
    lsim.OELevel = lowl;
    lsim.CELevel = lowl;
  }
  return changed;
}

bool FitAddressWindow(logsimtype& lsim) {
  const std::int32_t buf_start = lsim.BufStart, dev_start = lsim.DevStart, dev_end = lsim.DevEnd;
  const std::int32_t dev_size = EpromSize(lsim.EpromType);
  // BufSize 0x80000 with a 0x20000 device gives buf_max 0x60000; an unknown type gives 0.
  const std::int32_t buf_max = dev_size > 0 ? std::max(lsim.BufSize - dev_size, 0) : 0;
  lsim.BufStart = std::clamp(lsim.BufStart, 0, buf_max);
  if (dev_size > 0) {
    // With a 0x20000 device, DevStart may go up to 0x1FFC0.
    lsim.DevStart = std::clamp(lsim.DevStart, 0, std::max(dev_size - 64, 0));
    lsim.DevEnd = std::clamp(lsim.DevEnd, 0, dev_size - 1);
  }
  // This also holds when the type is unknown and DevStart and DevEnd were not clamped.
  if (lsim.DevEnd < lsim.DevStart) lsim.DevEnd = lsim.DevStart;
  return lsim.BufStart != buf_start || lsim.DevStart != dev_start || lsim.DevEnd != dev_end;
}

int LaneOfSlot(mixtype width, int slot) {
  // For a word (w = 2), slot 1 serves lane 1, the high byte, and slot 2 serves lane 0.
  return UnitsPerWidth(width) - slot;
}

std::int64_t LaneBufferAddress(const logsimtype& lsim, std::int64_t word, int lane) {
  const std::int64_t w = UnitsPerWidth(lsim.Width);
  // Word width, BufStart 0x100, word 5, lane 1: 2 * 0x105 + 1 = 0x20B.
  return w * (static_cast<std::int64_t>(lsim.BufStart) + word) + lane;
}

int UnitOfLane(const logsimtype& lsim, int lane) {
  const int w = UnitsPerWidth(lsim.Width);
  if (lane < 0 || lane >= w) return 0;
  return lsim.Slots[w - lane];
}

}  // namespace ks
