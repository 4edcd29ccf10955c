#pragma once

#include <cstdint>
#include <string>

namespace ks {

// Base address of parport`index` from the kernel's parport tree
// (<proc_dir>/parport<index>/base-addr holds two decimal numbers, the base
// and the ECP base); 0 when the port or the file is missing or unreadable.
std::uint16_t ParportBaseAddress(const std::string& proc_dir, int index);

}  // namespace ks
