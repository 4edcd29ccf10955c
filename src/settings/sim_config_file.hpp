#pragma once

#include <string>
#include <vector>

#include "settings/config_store.hpp"
#include "settings/program_options.hpp"
#include "sim/sim_records.hpp"

namespace ks {

// Writes the extra port, the four physical and the four logical simulators
// into `file` with one replacement of the file. False when it could not be
// written (the file is then unchanged).
bool SaveSimulatorConfig(ConfigStore& store, const std::string& file, const SimulatorState& sim,
                         const SpecialPortOption& special);

// Restores the logical simulators saved in `file`, but only when the saved
// physical simulators are the ones in sim.FSim now (as just detected): any
// difference gives false and changes nothing. On a match ConfigIndex of
// physical simulator 1 and all four LSim records are read back and the result
// is true. Values that make no sense (slots outside 1..4, a window outside the
// largest EPROM) leave the field as it was; the address window read is then
// fitted to the simulator's EPROM and buffer (FitAddressWindow), and
// `adjusted`, when given, tells whether that changed a value of a complete
// logical simulator.
bool LoadSimulatorConfig(ConfigStore& store, const std::string& file, SimulatorState& sim,
                         bool* adjusted = nullptr);

// Reads the extra parallel port for detection from the store's file.
void ReadSpecialPort(ConfigStore& store, SpecialPortOption& special);

// What a start-up scan reads of the store's file: the extra port as the scan
// takes it (any number for the address, CHECK as a number equal to 1) and
// the "Port" values of the physical simulators saved as present, in order.
// `saved` is false when the first simulator's section has no "Present"
// value: there is no saved setup.
struct SavedScanSetup {
  bool saved = false;
  std::vector<std::string> unit_ports;
};
SpecialPortOption ReadScanSpecialPort(ConfigStore& store);
SavedScanSetup ReadSavedScanSetup(ConfigStore& store);

// The values a physical simulator is saved with, as compared by
// LoadSimulatorConfig.
struct StoredPhysical {
  std::string Present, Type, Size, Port;
};
StoredPhysical StoredPhysicalValues(const presenttype& p);

}  // namespace ks
