/*
 * Dumps the virtual parallel-port units to files named from KESTROSIM_VIRTUAL_DUMP. For each port
 * on the bus, channels 1 and 2 are checked. Each unit found writes its memory to its own .bin file
 * and adds one summary line. The collected lines then go to prefix.txt. A failed write is reported
 * on stderr and the dump carries on.
 */
#include "program/virtual_dump.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "common/replace_file.hpp"
#include "emu/unit_summary.hpp"
#include "emu/virtual_lpt_bus.hpp"

namespace ks {
namespace {

// Uppercase hex with no prefix or padding; for example, 888 gives "378".
std::string Hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "%X", value);
  return text;
}

std::string Hex2(int value) {
  char text[16];
  // Only the low byte is printed; for example, 0x1AB gives "0xAB".
  std::snprintf(text, sizeof text, "0x%02X", value & 0xFF);
  return text;
}

}  // namespace

void DumpVirtualUnits(emu::VirtualLptBus* bus) {
  const char* prefix = std::getenv("KESTROSIM_VIRTUAL_DUMP");
  if (prefix == nullptr || prefix[0] == '\0' || bus == nullptr) return;
  std::string summary;
  for (const auto& port : bus->Ports()) {
    for (int channel = 1; channel <= 2; ++channel) {
      const emu::VirtualUnit* unit = port->Unit(channel);
      if (unit == nullptr) continue;
      char name[64];
      // For example, base 0x378 and channel 2 give "-378-2".
      std::snprintf(name, sizeof name, "-%X-%d", port->Base(), channel);
      const emu::UnitSummary seen = unit->Summary();
      // The short form first (what scripts have been reading), then the
      // unit's whole summary.
      std::string line = "lpt=" + Hex(port->Base()) + " channel=" + std::to_string(channel) +
                         " model=" + unit->Model();
      // Only model 'B' adds the EPROM type and configuration bytes.
      if (unit->Model() == 'B')
        line +=
            " eprom-type=" + Hex2(seen.eprom_type) + " configuration=" + Hex2(seen.configuration);
      line += " resets=" + emu::ResetChangesText(seen.resets) +
              " unit: " + emu::FormatUnitSummary(seen);
      const std::vector<std::uint8_t>& memory = unit->Memory();
      const std::string file = std::string(prefix) + name + ".bin";
      if (!ReplaceFileContents(
              file, std::string_view(reinterpret_cast<const char*>(memory.data()), memory.size())))
        std::fprintf(stderr, "kestrosim: cannot write %s\n", file.c_str());
      summary += line + "\n";
    }
  }
  // The summary is written once, after all units, with one line per unit found.
  if (!ReplaceFileContents(std::string(prefix) + ".txt", summary))
    std::fprintf(stderr, "kestrosim: cannot write %s.txt\n", prefix);
}

}  // namespace ks
