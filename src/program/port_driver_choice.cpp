/*
 * Chooses the port driver from the virtual-hardware setting: when it parses and names parallel
 * ports, a virtual bus on the given clock is built from it and handed to a virtual driver. A
 * setting that parses but lists no ports, or is absent, falls through to the system driver without
 * a message.
 */
#include "program/port_driver_choice.hpp"

#include <cstdio>
#include <memory>
#include <string>

#include "emu/virtual_hw_config.hpp"

namespace ks {

ProgramPortChoice ChoosePortDriver(const char* virtual_hw, Clock& clock,
                                   const PortDriverOptions& options) {
  ProgramPortChoice choice;
  if (virtual_hw != nullptr && virtual_hw[0] != '\0') {
    emu::VirtualHwConfig config;
    std::string error;
    if (!emu::ParseVirtualHw(virtual_hw, config, error)) {
      choice.message = "KESTROSIM_VIRTUAL_HW: " + error + "; running without virtual units";
      std::fprintf(stderr, "kestrosim: %s\n", choice.message.c_str());
    } else if (!config.ports.empty()) {
      auto bus = std::make_unique<emu::VirtualLptBus>(clock);
      emu::BuildVirtualBus(config, *bus);
      auto driver = std::make_unique<emu::VirtualPortDriver>(std::move(bus));
      choice.kind = PortDriverKind::kVirtual;
      // The bus pointer is taken before `driver` is moved into the choice, since the moved-from
      // pointer is empty afterwards; the bus itself stays inside the driver.
      choice.bus = &driver->Bus();
      choice.driver = std::move(driver);
      return choice;
    }
  }
  PortDriverChoice system = ChooseSystemPortDriver(options);
  choice.kind = system.kind;
  choice.driver = std::move(system.driver);
  return choice;
}

}  // namespace ks
