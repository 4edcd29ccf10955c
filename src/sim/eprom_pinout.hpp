#pragma once

#include <string>
#include <vector>

namespace ks {

// The JEDEC pin-out of a catalogue EPROM type: the name of pin 1, 2, ... in
// order (24, 28 or 32 pins). Empty for a code outside the catalogue.
std::vector<std::string> EpromPinNames(int code);

}  // namespace ks
