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
  put(kSpecial, "ADDRESS", std::to_string(special.Address));
  put(kSpecial, "CHECK", special.Enabled ? "1" : "0");
  for (int n = 1; n <= 4; ++n) {
    const presenttype& p = sim.FSim[n];
    const StoredPhysical s = StoredPhysicalValues(p);
    const std::string section = PhysicalSection(n);
    put(section, "Present", s.Present);
    put(section, "Type", s.Type);
    put(section, "Size", s.Size);
    put(section, "Config", std::to_string(p.ConfigIndex));
    put(section, "Port", s.Port);
  }
  for (int n = 1; n <= 4; ++n) {
    const logsimtype& l = sim.LSim[n];
    const std::string section = LogicalSection(n);
    put(section, "Present", YesNo(l.Complete));
    put(section, "BWD", WidthText(l.Width));
    put(section, "Size", std::to_string(TypeToPosition(l.EpromType)));
    put(section, "E_OE", l.OELevel == highl ? "H" : "L");
    put(section, "E_CE", l.CELevel == highl ? "H" : "L");
    for (int s = 1; s <= 4; ++s)
      put(section, ("Pos" + std::to_string(s)).c_str(), std::to_string(l.Slots[s]));
    put(section, "SeqD1", YesNo(l.ResetBeforeEnabled));
    put(section, "SeqR1", YesNo(l.ResetBeforeOn));
    put(section, "SeqD2", YesNo(l.ResetAfterEnabled));
    put(section, "SeqR2", YesNo(l.ResetAfterOn));
    put(section, "Delay", std::to_string(l.ResetDelay));
    put(section, "File", l.FileName);
    put(section, "SimSize", std::to_string(l.BufSize));
    put(section, "BuffStart", std::to_string(l.BufStart));
    put(section, "DevStart", std::to_string(l.DevStart));
    put(section, "DevEnd", std::to_string(l.DevEnd));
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
    auto same = [&](const char* key, const std::string& expected) {
      return store.ReadConfigValue(section, key) ==
             TrimBlanks(CleanConfigValue(expected)).substr(0, kConfigLineMax);
    };
    if (!same("Present", want.Present) || !same("Type", want.Type) || !same("Size", want.Size) ||
        !same("Port", want.Port))
      return false;
  }

  ReadRange(store.ReadConfigValue(PhysicalSection(1), "Config"), 0, 3, sim.FSim[1].ConfigIndex);

  for (int n = 1; n <= 4; ++n) {
    logsimtype& l = sim.LSim[n];
    const std::string section = LogicalSection(n);
    auto read = [&](const char* key) { return store.ReadConfigValue(section, key); };
    const bool declared_complete = read("Present") == "Y";
    const std::string bwd = read("BWD");
    if (bwd == "Byte")
      l.Width = bajt;
    else if (bwd == "Word")
      l.Width = slovo;
    else if (bwd == "DWord")
      l.Width = dslovo;
    std::int32_t position = -1;
    if (!ParseConfigInt(read("Size"), position)) position = -1;
    SetEpromType(l, static_cast<std::uint8_t>(PositionToType(position)));
    l.OELevel = read("E_OE") == "L" ? lowl : highl;
    l.CELevel = read("E_CE") == "L" ? lowl : highl;
    ReadRange(read("BuffStart"), 0, kLargestMemory - 1, l.BufStart);
    ReadRange(read("DevStart"), 0, kLargestMemory - 1, l.DevStart);
    ReadRange(read("DevEnd"), 0, kLargestMemory - 1, l.DevEnd);
    for (int s = 1; s <= 4; ++s) {
      // A slot names physical simulator 1..4 or none; anything else is none.
      std::int32_t unit = 0;
      if (!ParseConfigInt(read(("Pos" + std::to_string(s)).c_str()), unit) || unit < 0 || unit > 4)
        unit = 0;
      l.Slots[s] = static_cast<std::uint8_t>(unit);
    }
    l.ResetBeforeEnabled = read("SeqD1") == "Y";
    l.ResetBeforeOn = read("SeqR1") == "Y";
    l.ResetAfterEnabled = read("SeqD2") == "Y";
    l.ResetAfterOn = read("SeqR2") == "Y";
    std::int32_t delay = 0;
    l.ResetDelay = ParseConfigInt(read("Delay"), delay) && IsResetDelay(delay) ? delay : 100;
    l.FileName = read("File");
    ReadRange(read("SimSize"), 1, kLargestMemory, l.BufSize);
    // Complete means its slots hold exactly the units its width needs; a
    // file that claims more cannot make it so.
    UpdateComplete(l);
    l.Complete = l.Complete && declared_complete;
    // A window the buffer cannot hold would make a download read past it.
    // Only a usable simulator's adjustment is worth a note.
    if (FitAddressWindow(l) && l.Complete && adjusted != nullptr) *adjusted = true;
  }
  return true;
}

void ReadSpecialPort(ConfigStore& store, SpecialPortOption& special) {
  std::int32_t address = 0;
  special.Address = ParseConfigInt(store.ReadConfigValue(kSpecial, "ADDRESS"), address) &&
                            address >= 0 && address <= 0xFFFF
                        ? address
                        : 0;
  special.Enabled = store.ReadConfigValue(kSpecial, "CHECK") == "1";
}

SpecialPortOption ReadScanSpecialPort(ConfigStore& store) {
  SpecialPortOption special;
  std::int32_t v = 0;
  special.Address = ParseConfigInt(store.ReadConfigValue(kSpecial, "ADDRESS"), v) ? v : 0;
  special.Enabled = ParseConfigInt(store.ReadConfigValue(kSpecial, "CHECK"), v) && v == 1;
  return special;
}

SavedScanSetup ReadSavedScanSetup(ConfigStore& store) {
  SavedScanSetup setup;
  setup.saved = !store.ReadConfigValue(PhysicalSection(1), "Present").empty();
  if (!setup.saved) return setup;
  for (int n = 1; n <= 4; ++n) {
    const std::string section = PhysicalSection(n);
    if (store.ReadConfigValue(section, "Present") != "Y") continue;
    setup.unit_ports.push_back(store.ReadConfigValue(section, "Port"));
  }
  return setup;
}

}  // namespace ks
