#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ks {

// Contents and rules of the "Scan on port(s)" dialog, without the widgets.
class ScanPortsModel {
 public:
  struct ComItem {
    std::string name;     // "COM3"
    std::string display;  // "COM3 (/dev/ttyUSB0)"
    bool checked = true;
  };
  struct LptItem {
    int entry = 0;  // number in the parallel port table
    std::uint16_t address = 0;
    bool checked = true;
  };

  std::vector<ComItem> Com;
  std::vector<LptItem> Lpt;

  // "LPT%d %xh" of a parallel item.
  static std::string LptText(const LptItem& item);
  // "Special " or, while an address is entered, "Special (2BCh)".
  std::string SpecialText() const;

  bool Autodetect() const { return autodetect_; }
  // Autodetect checks every parallel item except the special one and
  // disables the parallel list.
  void SetAutodetect(bool on);
  bool LptListEnabled() const { return !autodetect_; }
  // Parallel items change only while autodetect is off.
  void SetLptChecked(std::size_t index, bool checked);

  bool SpecialChecked() const { return special_checked_; }
  void SetSpecialChecked(bool checked);
  // The address edit is shown only while the special item is checked.
  bool SpecialEditVisible() const { return special_checked_; }
  std::int32_t SpecialAddress() const { return special_address_; }
  // Hexadecimal text 0..FFFF (empty = 0); false (and no change) otherwise.
  bool SetSpecialAddressText(const std::string& text);
  void SetSpecialAddress(std::int32_t address) { special_address_ = address; }
  std::string SpecialAddressText() const;

  // The result of "&Scan": the address to probe as the special port (0 for
  // none) and the checked serial port names.
  std::int32_t ChosenSpecialAddress() const {
    return special_checked_ && !autodetect_ ? special_address_ : 0;
  }
  std::vector<std::string> CheckedComPorts() const;

 private:
  bool autodetect_ = true;
  bool special_checked_ = false;
  std::int32_t special_address_ = 0;
};

// "%X" of a number: upper-case hexadecimal without leading zeros.
std::string HexText(std::uint32_t value);

}  // namespace ks
