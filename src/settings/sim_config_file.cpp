#include "settings/sim_config_file.hpp"

#include "settings/config_text.hpp"
#include "sim/eprom_catalogue.hpp"

namespace ks {
namespace {

constexpr const char* kSpecial = "SPECIAL_PORT";
// The largest emulation memory of any unit, in bytes.
constexpr std::int32_t kLargestMemory = 524288;

std::string PhysicalSection(int n) {
  return "RorORI options" + std::to_string(n - 1);
}
std::string LogicalSection(int n) {
  return "LogSIM options" + std::to_string(n);
}

const char* WidthText(mixtype w) {
  switch (w) {
    case slovo: return "Word";
    case dslovo: return "DWord";
    default: return "Byte";
  }
}

// Sets `field` from `text` when it is a number within [lo, hi].
template <typename T>
void ReadRange(const std::string& text, std::int32_t lo, std::int32_t hi, T& field) {
  std::int32_t v;
  if (ParseConfigInt(text, v) && v >= lo && v <= hi) field = static_cast<T>(v);
}

// The keys of the special port.
constexpr const char* kAddressKey = "ADDRESS";
constexpr const char* kCheckKey = "CHECK";

// A physical simulator's section: the keys that say which unit it was (all
// must match the unit found for the logical setup to be restored) and the
// configuration index, stored in the first one only.
constexpr const char* kPresentKey = "Present";
constexpr const char* kPortKey = "Port";
constexpr const char* kConfigKey = "Config";
struct PhysicalRow {
  const char* key;
  const std::string StoredPhysical::*value;
};
constexpr PhysicalRow kPhysicalRows[] = {
    {kPresentKey, &StoredPhysical::Present},
    {"Type", &StoredPhysical::Type},
    {"Size", &StoredPhysical::Size},
    {kPortKey, &StoredPhysical::Port},
};

// A logical simulator's section, one row per key, in the order they are
// written and read (the width before the EPROM type, which the window then
// fits). `declared_complete` takes what the file says of "Present".
struct LogicalRead {
  logsimtype& l;
  bool declared_complete = false;
};
struct LogicalRow {
  const char* key;
  std::string (*write)(const logsimtype& l);
  void (*read)(const std::string& text, LogicalRead& r);
};

const char* Level(lhtype level) {
  return level == highl ? "H" : "L";
}

template <int Slot>
constexpr LogicalRow SlotRow(const char* key) {
  return {key, [](const logsimtype& l) { return std::to_string(l.Slots[Slot]); },
          [](const std::string& text, LogicalRead& r) {
            // A slot names physical simulator 1..4 or none; anything else is none.
            std::int32_t unit = 0;
            if (!ParseConfigInt(text, unit) || unit < 0 || unit > 4) unit = 0;
            r.l.Slots[Slot] = static_cast<std::uint8_t>(unit);
          }};
}

#define KS_FLAG_ROW(key, field)                                                  \
  LogicalRow {                                                                   \
    key, [](const logsimtype& l) { return std::string(YesNo(l.field)); },        \
        [](const std::string& text, LogicalRead& r) { r.l.field = text == "Y"; } \
  }
#define KS_RANGE_ROW(key, field, lo, hi)                                                    \
  LogicalRow {                                                                              \
    key, [](const logsimtype& l) { return std::to_string(l.field); },                       \
        [](const std::string& text, LogicalRead& r) { ReadRange(text, lo, hi, r.l.field); } \
  }

const LogicalRow kLogicalRows[] = {
    {kPresentKey, [](const logsimtype& l) { return std::string(YesNo(l.Complete)); },
     [](const std::string& text, LogicalRead& r) { r.declared_complete = text == "Y"; }},
    {"BWD", [](const logsimtype& l) { return std::string(WidthText(l.Width)); },
     [](const std::string& text, LogicalRead& r) {
       if (text == "Byte")
         r.l.Width = bajt;
       else if (text == "Word")
         r.l.Width = slovo;
       else if (text == "DWord")
         r.l.Width = dslovo;
     }},
    {"Size", [](const logsimtype& l) { return std::to_string(TypeToPosition(l.EpromType)); },
     [](const std::string& text, LogicalRead& r) {
       std::int32_t position = -1;
       if (!ParseConfigInt(text, position)) position = -1;
       SetEpromType(r.l, static_cast<std::uint8_t>(PositionToType(position)));
     }},
    {"E_OE", [](const logsimtype& l) { return std::string(Level(l.OELevel)); },
     [](const std::string& text, LogicalRead& r) { r.l.OELevel = text == "L" ? lowl : highl; }},
    {"E_CE", [](const logsimtype& l) { return std::string(Level(l.CELevel)); },
     [](const std::string& text, LogicalRead& r) { r.l.CELevel = text == "L" ? lowl : highl; }},
    SlotRow<1>("Pos1"),
    SlotRow<2>("Pos2"),
    SlotRow<3>("Pos3"),
    SlotRow<4>("Pos4"),
    KS_FLAG_ROW("SeqD1", ResetBeforeEnabled),
    KS_FLAG_ROW("SeqR1", ResetBeforeOn),
    KS_FLAG_ROW("SeqD2", ResetAfterEnabled),
    KS_FLAG_ROW("SeqR2", ResetAfterOn),
    {"Delay", [](const logsimtype& l) { return std::to_string(l.ResetDelay); },
     [](const std::string& text, LogicalRead& r) {
       std::int32_t delay = 0;
       r.l.ResetDelay = ParseConfigInt(text, delay) && IsResetDelay(delay) ? delay : 100;
     }},
    {"File", [](const logsimtype& l) { return l.FileName; },
     [](const std::string& text, LogicalRead& r) { r.l.FileName = text; }},
    KS_RANGE_ROW("SimSize", BufSize, 1, kLargestMemory),
    KS_RANGE_ROW("BuffStart", BufStart, 0, kLargestMemory - 1),
    KS_RANGE_ROW("DevStart", DevStart, 0, kLargestMemory - 1),
    KS_RANGE_ROW("DevEnd", DevEnd, 0, kLargestMemory - 1),
};

#undef KS_FLAG_ROW
#undef KS_RANGE_ROW

}  // namespace

StoredPhysical StoredPhysicalValues(const presenttype& p) {
  StoredPhysical s;
  s.Present = YesNo(p.Present);
  s.Type = p.Model == kModelFirstGen ? "A" : p.Model == kModelSecondGen ? "B" : "";
  s.Size = std::to_string(p.MemorySize);
  s.Port = p.Port.Name;
  return s;
}

bool SaveSimulatorConfig(ConfigStore& store, const std::string& file, const SimulatorState& sim,
                         const SpecialPortOption& special) {
  store.SetFileName(file);
  ConfigBatch batch(store);
  auto put = [&store](const std::string& section, const char* key, const std::string& value) {
    store.WriteConfigValue(section, key, value);
  };
  put(kSpecial, kAddressKey, std::to_string(special.Address));
  put(kSpecial, kCheckKey, special.Enabled ? "1" : "0");
  for (int n = 1; n <= 4; ++n) {
    const presenttype& p = sim.FSim[n];
    const StoredPhysical s = StoredPhysicalValues(p);
    const std::string section = PhysicalSection(n);
    for (const PhysicalRow& r : kPhysicalRows) {
      put(section, r.key, s.*r.value);
      if (r.value == &StoredPhysical::Size) put(section, kConfigKey, std::to_string(p.ConfigIndex));
    }
  }
  for (int n = 1; n <= 4; ++n) {
    const std::string section = LogicalSection(n);
    for (const LogicalRow& r : kLogicalRows) put(section, r.key, r.write(sim.LSim[n]));
  }
  return batch.Commit();
}

bool LoadSimulatorConfig(ConfigStore& store, const std::string& file, SimulatorState& sim,
                         bool* adjusted) {
  store.SetFileName(file);
  if (adjusted != nullptr) *adjusted = false;
  for (int n = 1; n <= 4; ++n) {
    const StoredPhysical want = StoredPhysicalValues(sim.FSim[n]);
    const std::string section = PhysicalSection(n);
    // Values are read back trimmed and cut, so compare with what a read of
    // the written value gives.
    for (const PhysicalRow& r : kPhysicalRows) {
      if (store.ReadConfigValue(section, r.key) !=
          TrimBlanks(CleanConfigValue(want.*r.value)).substr(0, kConfigLineMax))
        return false;
    }
  }

  ReadRange(store.ReadConfigValue(PhysicalSection(1), kConfigKey), 0, 3, sim.FSim[1].ConfigIndex);

  for (int n = 1; n <= 4; ++n) {
    logsimtype& l = sim.LSim[n];
    const std::string section = LogicalSection(n);
    LogicalRead read{l};
    for (const LogicalRow& r : kLogicalRows) r.read(store.ReadConfigValue(section, r.key), read);
    // Complete means its slots hold exactly the units its width needs; a
    // file that claims more cannot make it so.
    UpdateComplete(l);
    l.Complete = l.Complete && read.declared_complete;
    // A window the buffer cannot hold would make a download read past it.
    // Only a usable simulator's adjustment is worth a note.
    if (FitAddressWindow(l) && l.Complete && adjusted != nullptr) *adjusted = true;
  }
  return true;
}

void ReadSpecialPort(ConfigStore& store, SpecialPortOption& special) {
  std::int32_t address = 0;
  special.Address = ParseConfigInt(store.ReadConfigValue(kSpecial, kAddressKey), address) &&
                            address >= 0 && address <= 0xFFFF
                        ? address
                        : 0;
  special.Enabled = store.ReadConfigValue(kSpecial, kCheckKey) == "1";
}

SpecialPortOption ReadScanSpecialPort(ConfigStore& store) {
  SpecialPortOption special;
  std::int32_t v = 0;
  special.Address = ParseConfigInt(store.ReadConfigValue(kSpecial, kAddressKey), v) ? v : 0;
  special.Enabled = ParseConfigInt(store.ReadConfigValue(kSpecial, kCheckKey), v) && v == 1;
  return special;
}

SavedScanSetup ReadSavedScanSetup(ConfigStore& store) {
  SavedScanSetup setup;
  setup.saved = !store.ReadConfigValue(PhysicalSection(1), kPresentKey).empty();
  if (!setup.saved) return setup;
  for (int n = 1; n <= 4; ++n) {
    const std::string section = PhysicalSection(n);
    if (store.ReadConfigValue(section, kPresentKey) != "Y") continue;
    setup.unit_ports.push_back(store.ReadConfigValue(section, kPortKey));
  }
  return setup;
}

}  // namespace ks
