/*
 * Reads the first number of a parallel port's base-addr file as its base address, or 0 when
 * unreadable or outside 1..0xFFFF.
 */
#include "platform/parport_info.hpp"

#include <fstream>

namespace ks {

std::uint16_t ParportBaseAddress(const std::string& proc_dir, int index) {
  if (index < 0) return 0;
  std::ifstream in(proc_dir + "/parport" + std::to_string(index) + "/base-addr");
  long base = 0;
  if (!(in >> base) || base <= 0 || base > 0xFFFF) return 0;
  return static_cast<std::uint16_t>(base);
}

}  // namespace ks
