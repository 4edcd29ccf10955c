#include "sim/eprom_pinout.hpp"

#include "sim/eprom_catalogue.hpp"

namespace ks {
namespace {

// Pins 1..n of the three package sizes of the 27xx family, with the pins
// that differ between the sizes of one package set per type below.
std::vector<std::string> Pins24(int code) {
  std::vector<std::string> p = {"A7", "A6", "A5",  "A4",  "A3",  "A2", "A1", "A0",
                                "D0", "D1", "D2",  "GND", "D3",  "D4", "D5", "D6",
                                "D7", "CE", "A10", "OE",  "VPP", "A9", "A8", "VCC"};
  if (code == 1) {  // 2732: A11 takes VPP's place, VPP moves to OE
    p[17] = "CE";
    p[19] = "OE/VPP";
    p[20] = "A11";
  } else {
    p[17] = "CE/PGM";
  }
  return p;
}

std::vector<std::string> Pins28(int code) {
  std::vector<std::string> p = {"VPP", "A12", "A7",  "A6",  "A5", "A4", "A3",  "A2", "A1", "A0",
                                "D0",  "D1",  "D2",  "GND", "D3", "D4", "D5",  "D6", "D7", "CE",
                                "A10", "OE",  "A11", "A9",  "A8", "NC", "PGM", "VCC"};
  switch (code) {
    case 2: break;                 // 2764
    case 3: p[25] = "A13"; break;  // 27128
    case 4:
      p[25] = "A13";
      p[26] = "A14";
      break;  // 27256
    case 5:   // 27512: A15 on pin 1, VPP on OE
      p[0] = "A15";
      p[21] = "OE/VPP";
      p[25] = "A13";
      p[26] = "A14";
      break;
    default: break;
  }
  return p;
}

std::vector<std::string> Pins32(int code) {
  std::vector<std::string> p = {"VPP", "A16", "A15", "A12", "A7",  "A6", "A5",  "A4",
                                "A3",  "A2",  "A1",  "A0",  "D0",  "D1", "D2",  "GND",
                                "D3",  "D4",  "D5",  "D6",  "D7",  "CE", "A10", "OE",
                                "A11", "A9",  "A8",  "A13", "A14", "NC", "PGM", "VCC"};
  if (code == 7) p[29] = "A17";  // 27020
  if (code == 8) {               // 27040
    p[29] = "A17";
    p[30] = "A18";
  }
  return p;
}

}  // namespace

std::vector<std::string> EpromPinNames(int code) {
  if (!ValidEpromCode(code)) return {};
  switch (EpromPins(code)) {
    case 24: return Pins24(code);
    case 28: return Pins28(code);
    case 32: return Pins32(code);
    default: return {};
  }
}

}  // namespace ks
